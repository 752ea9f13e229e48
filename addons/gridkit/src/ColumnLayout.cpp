/*
 * Copies a grid's columns into a layout, applies a layout back to a grid, and turns a layout into
 * a JSON document and back. TakeLayout and ApplyLayout match columns by field name, compared with
 * SameText. LayoutToJson tags each document with a format name and version. LayoutFromJson checks
 * that tag and the key, user and columns members before it rebuilds the layout entry by entry.
 */
#include "ColumnLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "sw/core/Text.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/QtText.h"

namespace sw::gridkit {

namespace {

// Written into every document; LayoutFromJson refuses any document whose format or version differs
// from these.
constexpr const char* kFormatName = "staffwatch-grid-layout";
constexpr int kFormatVersion = 1;
// Widths outside this range are not a layout someone made; such an entry keeps the grid's width.
constexpr int kMaxWidth = 10000;

}  // namespace

// Every column is copied in grid order, hidden ones too, with its visibility, so applying the
// result restores the grid's current state.
ColumnLayout TakeLayout(const TDBGridEh& grid, const std::string& layoutKey, const std::string& userCode) {
  ColumnLayout layout{layoutKey, userCode, {}};
  for (std::size_t i = 0; i < grid.ColumnCount(); ++i) {
    const TColumnEh& c = grid.Column(i);
    layout.columns.push_back({c.FieldName, c.Title.Caption, c.Width, c.Visible});
  }
  return layout;
}

// Example: grid columns A, B, C and entries C, X, A. C is found at 2 and moved to 0 (C, A, B), so
// placed becomes 1. X is not found and is passed over. A is already at 1 and stays there, so
// placed becomes 2. The result is 2 and B follows. A second entry for the same field takes the
// next unsettled column of that field, if there is one.
std::size_t ApplyLayout(TDBGridEh& grid, const ColumnLayout& layout) {
  std::size_t placed = 0;
  for (const ColumnLayoutEntry& entry : layout.columns) {
    // Columns before `placed` are settled; the first unsettled column of the field takes the entry.
    std::size_t found = grid.ColumnCount();
    for (std::size_t i = placed; i < grid.ColumnCount(); ++i)
      if (SameText(grid.Column(i).FieldName, entry.fieldName)) {
        found = i;
        break;
      }
    // An entry that matches no unsettled column leaves placed as it is, so later entries still
    // fill the next position.
    if (found == grid.ColumnCount()) continue;
    if (found != placed) grid.MoveColumn(found, placed);
    TColumnEh& column = grid.Column(placed);
    // An empty title keeps the grid's caption. A width below 0 or above kMaxWidth (for example the
    // -1 that LayoutFromJson gives for a missing width) keeps the grid's width. Visibility is
    // always applied.
    if (!entry.title.empty()) column.Title.Caption = entry.title;
    if (entry.width >= 0 && entry.width <= kMaxWidth) column.Width = entry.width;
    column.Visible = entry.visible;
    ++placed;
  }
  // Called once, after all the moves, even when no entry matched.
  grid.ColumnsChanged();
  return placed;
}

QByteArray LayoutToJson(const ColumnLayout& layout) {
  QJsonArray columns;
  for (const ColumnLayoutEntry& e : layout.columns)
    columns.append(QJsonObject{{"field", ui::ToQ(e.fieldName)},
                               {"title", ui::ToQ(e.title)},
                               {"width", e.width},
                               {"visible", e.visible}});
  QJsonObject root{{"format", kFormatName},
                   {"version", kFormatVersion},
                   {"key", ui::ToQ(layout.layoutKey)},
                   {"user", ui::ToQ(layout.userCode)},
                   {"columns", columns}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool LayoutFromJson(const QByteArray& json, ColumnLayout& layout, std::string& why) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  // A parse failure reports Qt's error text and the byte offset where parsing stopped.
  if (error.error != QJsonParseError::NoError) {
    why = "not JSON (" + ui::FromQ(error.errorString()) + " at byte " + IntToStr(error.offset) + ")";
    return false;
  }
  // object() gives an empty object for a document that holds an array, so the isObject test is
  // what rejects arrays.
  const QJsonObject root = doc.object();
  if (!doc.isObject() || root.value("format").toString() != kFormatName) {
    why = "not a grid layout";
    return false;
  }
  // toInt yields 0 for a missing or non-numeric version, which is then reported as version 0.
  if (root.value("version").toInt() != kFormatVersion) {
    why = "layout version " + IntToStr(root.value("version").toInt()) + " is not known";
    return false;
  }
  if (!root.value("key").isString() || !root.value("user").isString() || !root.value("columns").isArray()) {
    why = "layout without key, user or columns";
    return false;
  }
  // The caller's layout is replaced only after every header check has passed; each failure above
  // leaves it untouched.
  layout = {ui::FromQ(root.value("key").toString()), ui::FromQ(root.value("user").toString()), {}};
  for (const QJsonValue& v : root.value("columns").toArray()) {
    const QJsonObject o = v.toObject();
    // A non-object entry becomes an empty object here and is passed over, like an entry with no
    // field name or an empty one.
    if (!o.value("field").isString() || o.value("field").toString().isEmpty()) continue;
    ColumnLayoutEntry e;
    e.fieldName = ui::FromQ(o.value("field").toString());
    e.title = ui::FromQ(o.value("title").toString());
    // Qt's toInt(-1) also returns -1 for a number that is not whole, such as 12.5, so ApplyLayout
    // keeps the grid's width for it.
    e.width = o.value("width").isDouble() ? o.value("width").toInt(-1) : -1;
    // A missing or non-boolean visible counts as shown.
    e.visible = o.value("visible").toBool(true);
    layout.columns.push_back(std::move(e));
  }
  return true;
}

}  // namespace sw::gridkit
