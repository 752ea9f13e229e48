/*
 * Converts report layouts to and from their JSON text and derives default columns from a data set.
 * Reading starts from a default-constructed layout and overwrites only the keys that are present,
 * holding sizes within fixed ranges. Any JSON parse or type error surfaces as sw::Error. Default
 * columns take their width and alignment from the field's data type.
 */
#include "ReportLayout.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sw/core/Error.h"
#include "sw/dataset/ClientDataSet.h"

namespace sw::printdesk {

namespace {

using nlohmann::json;

// A missing or null key gives the fallback. A value of the wrong type raises json::exception,
// which LayoutFromJson turns into sw::Error.
template <class T>
T Value(const json& j, const char* key, T fallback) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  return it->get<T>();
}

// Numbers get 22 mm, date-times 34, other date/time kinds 24 and booleans 12. A text of size 10
// gets 18 mm; size 0 counts as 20 characters, giving 36 mm. Size 50 would be 90 mm and is held at
// 60, and size 5 is raised to 14.
double DefaultWidthMm(const TField& field) {
  if (IsNumericFieldType(field.DataType())) return 22;
  if (IsDateTimeFieldType(field.DataType())) return field.DataType() == TFieldType::ftDateTime ? 34 : 24;
  if (field.DataType() == TFieldType::ftBoolean) return 12;
  // Texts: about 1.8 mm a character at the report's size, within reasonable bounds.
  const int chars = field.Size() > 0 ? field.Size() : 20;
  return std::clamp(chars * 1.8, 14.0, 60.0);
}

}  // namespace

const char* AlignName(Align align) {
  switch (align) {
    case Align::Center:
      return "center";
    case Align::Right:
      return "right";
    case Align::Left:
      break;
  }
  return "left";
}

Align AlignFromName(const std::string& name) {
  if (name == "center") return Align::Center;
  if (name == "right") return Align::Right;
  return Align::Left;
}

// Alignment is written by name, so AlignFromName reads it back. The version key is written but
// LayoutFromJson does not read it.
std::string LayoutToJson(const ReportLayout& layout) {
  json tables = json::array();
  for (const auto& t : layout.tables) {
    json columns = json::array();
    for (const auto& c : t.columns) {
      columns.push_back({{"field", c.field},
                         {"title", c.title},
                         {"width", c.widthMm},
                         {"align", AlignName(c.align)},
                         {"format", c.format}});
    }
    tables.push_back({{"columns", columns}, {"groupBy", t.groupBy}, {"sums", t.sums}, {"total", t.total}});
  }
  const json j = {{"version", 1},
                  {"title", layout.title},
                  {"headerLeft", layout.headerLeft},
                  {"headerRight", layout.headerRight},
                  {"footer", layout.footer},
                  {"landscape", layout.landscape},
                  {"fontSize", layout.fontSize},
                  {"tables", tables}};
  return j.dump();
}

ReportLayout LayoutFromJson(const std::string& text) {
  ReportLayout layout;
  try {
    const json j = json::parse(text);
    // Raised as sw::Error directly, so the json::exception handler below lets it through
    // unchanged.
    if (!j.is_object()) throw Error("版式无法读取：不是一个 JSON 对象");
    layout.title = Value<std::string>(j, "title", layout.title);
    layout.headerLeft = Value<std::string>(j, "headerLeft", layout.headerLeft);
    layout.headerRight = Value<std::string>(j, "headerRight", layout.headerRight);
    layout.footer = Value<std::string>(j, "footer", layout.footer);
    layout.landscape = Value<bool>(j, "landscape", layout.landscape);
    // Font size is held within 4 to 48 points, so 100 reads as 48.
    layout.fontSize = std::clamp(Value<double>(j, "fontSize", layout.fontSize), 4.0, 48.0);
    if (const auto it = j.find("tables"); it != j.end()) {
      for (const json& t : *it) {
        TableLayout table;
        // at() raises when a table has no columns key, so the whole text is rejected rather than
        // the table skipped.
        for (const json& c : t.at("columns")) {
          ReportColumn column;
          column.field = c.at("field").get<std::string>();
          if (column.field.empty()) throw Error("版式无法读取：列没有字段名");
          column.title = Value<std::string>(c, "title", "");
          // A missing width keeps the 25 mm default; widths are held within 2 to 1000 mm.
          column.widthMm = std::clamp(Value<double>(c, "width", column.widthMm), 2.0, 1000.0);
          column.align = AlignFromName(Value<std::string>(c, "align", "left"));
          column.format = Value<std::string>(c, "format", "");
          table.columns.push_back(std::move(column));
        }
        table.groupBy = Value<std::string>(t, "groupBy", "");
        table.sums = Value<std::vector<std::string>>(t, "sums", {});
        // A table without the key gets a total line.
        table.total = Value<bool>(t, "total", true);
        layout.tables.push_back(std::move(table));
      }
    }
  } catch (const json::exception& e) {
    throw Error(std::string("版式无法读取：不是有效的版式 JSON 文本（") + e.what() + "）");
  }
  return layout;
}

TableLayout DefaultTableLayout(const TClientDataSet& dataSet) {
  TableLayout table;
  for (std::size_t i = 0; i < dataSet.FieldCount(); ++i) {
    const TField& f = dataSet.Fields(i);
    // Hidden and binary fields get no column. The title is left empty, so the field's display
    // label is used.
    if (!f.Visible || f.IsBlob()) continue;
    ReportColumn c;
    c.field = f.FieldName();
    c.widthMm = DefaultWidthMm(f);
    c.align = IsNumericFieldType(f.DataType()) ? Align::Right : Align::Left;
    table.columns.push_back(std::move(c));
  }
  return table;
}

}  // namespace sw::printdesk
