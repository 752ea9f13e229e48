#pragma once
// The layout of a report: title, page header and footer, and per table its columns (field, title, width,
// alignment, format), an optional grouping field and the fields summed per group and in total. A layout is
// kept as a JSON text in the "Layout" field of its print-format row (see docs/printdesk.md for the keys).
#include <optional>
#include <string>
#include <vector>

namespace sw {
class TClientDataSet;
}

namespace sw::printdesk {

enum class Align { Left, Center, Right };

struct ReportColumn {
  std::string field;
  std::string title;    // empty: the field's display label
  double widthMm = 25;  // printed width in millimetres
  Align align = Align::Left;
  std::string format;  // number or date/time picture; empty: the field's display text
};

struct TableLayout {
  std::vector<ReportColumn> columns;
  std::string groupBy;            // field whose value starts a new group (rows ordered by it); empty: none
  std::vector<std::string> sums;  // fields summed per group and in total
  bool total = true;              // a total line of the sums at the end of the table
};

struct ReportLayout {
  std::string title;
  // Header and footer texts; {FunName}, {Title}, {Format}, {Date}, {Time}, {Page} and {Pages} are put in.
  std::string headerLeft = "{FunName}";
  std::string headerRight = "{Date}";
  std::string footer = "{Page}/{Pages}";
  bool landscape = false;
  double fontSize = 9;
  // The i-th entry lays out the i-th table added to the report; tables without an entry get the default
  // columns.
  std::vector<TableLayout> tables;
};

// The layout as its JSON text, and back. Unknown keys are ignored, missing ones take their defaults; a text
// that is not a layout raises sw::Error with the reason.
std::string LayoutToJson(const ReportLayout& layout);
ReportLayout LayoutFromJson(const std::string& text);

// The default columns of a data set: its visible data fields that are not binary, titled by their display
// labels, at widths fitting their kinds (numbers right-aligned).
TableLayout DefaultTableLayout(const TClientDataSet& dataSet);

// "left", "center", "right" and back (anything else reads as left).
const char* AlignName(Align align);
Align AlignFromName(const std::string& name);

}  // namespace sw::printdesk
