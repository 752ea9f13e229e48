#pragma once
// A report captured from its data sets: every line that will be printed or exported (column titles, rows,
// group titles, sums), in order, as display texts. Building it reads the tables once; painting, paging and
// exports then work on the texts alone, so the data sets are left as they were before any page is drawn.
#include <map>
#include <string>
#include <vector>

#include "ReportLayout.h"

namespace sw {
class TClientDataSet;
}

namespace sw::printdesk {

// A table handed to the report, in the order it was added.
struct ReportTable {
  TClientDataSet* dataSet = nullptr;
  bool linked = false;  // added with AddLinkedTable: printed under the rows of its master when that is here
};

enum class LineKind {
  Titles,      // the column titles of a table (repeated at the top of a page the table continues on)
  Row,         // a data row
  GroupTitle,  // "<title of the group field>：<value>" before a group's rows
  Subtotal,    // the sums of a group
  Total,       // the sums of a table
};

struct ReportLine {
  LineKind kind = LineKind::Row;
  int table = 0;                   // index into ReportDocument::tables
  int depth = 0;                   // 0 for a top-level table, 1 for the rows under a master row, ...
  std::vector<std::string> cells;  // one per column (a GroupTitle: one text)
};

struct ResolvedTable {
  TableLayout layout;         // columns with their titles filled in
  std::vector<bool> numeric;  // per column: the field holds numbers (sums, default alignment)
};

struct ReportDocument {
  std::string title;
  std::vector<ResolvedTable> tables;
  std::vector<ReportLine> lines;
};

// Reads the tables into lines by the layout. A layout without tables lays out the first table only, with
// its default columns. Column fields the data set lacks raise sw::Error naming them. The data sets' current
// records, filters and orders are as before when it returns (also when it raises).
ReportDocument BuildDocument(const ReportLayout& layout, const std::vector<ReportTable>& tables);

// The header and footer text with its placeholders put in ({Page} and {Pages} by the painter).
std::string ExpandPlaceholders(const std::string& text, const std::map<std::string, std::string>& values);

}  // namespace sw::printdesk
