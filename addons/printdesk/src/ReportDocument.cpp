/*
 * Turns a layout and a list of data sets into a flat list of report lines (titles, group titles,
 * rows, subtotals, totals) that later code paints or exports. `Builder`'s constructor resolves
 * each table's columns against its data set, failing on unknown fields, and works out which linked
 * tables are details of which masters. `Build` emits each top-level table; a master table emits
 * its details after each of its rows, moving its cursor under a `MasterWalk` so that its details
 * follow. A plain table is read through `DisplayRecord` without moving its cursor.
 * `ExpandPlaceholders` fills `{Name}` markers in header and footer texts.
 */
#include "ReportDocument.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"

namespace sw::printdesk {

namespace {

constexpr const char* kSubtotalLabel = "小计";
constexpr const char* kTotalLabel = "合计";

// A null field prints as empty. A format string applies only to numeric and date-time fields;
// other fields, and any field with no format, use the data set's display text.
std::string CellText(const TField& field, const ReportColumn& column) {
  if (field.IsNull()) return "";
  if (!column.format.empty()) {
    if (IsNumericFieldType(field.DataType())) return FormatFloat(column.format, field.AsFloat());
    if (IsDateTimeFieldType(field.DataType())) return FormatDateTime(column.format, field.AsDateTime());
  }
  return field.DisplayText();
}

// The current record is read through `fields`; the display record of a plain table is set by the caller.
struct TableReader {
  // The data set being read and its resolved table; `fields` and `summed` have one entry per
  // layout column.
  TClientDataSet* ds = nullptr;
  const ResolvedTable* table = nullptr;
  std::vector<TField*> fields;  // per column
  std::vector<bool> summed;     // per column
  TField* group = nullptr;
  std::string groupTitle;
};

// Makes the master's moves reach its details while the report walks its rows: enables its controls as often
// as its owner disabled them and disables them again as often afterwards; the record it stood on is current
// again (the details follow it back).
class MasterWalk {
 public:
  // Counts how many times controls had been disabled, so that the destructor can restore exactly
  // that nesting depth.
  explicit MasterWalk(TClientDataSet& ds) : ds_(ds), mark_(ds.GetBookmark()) {
    while (ds_.ControlsDisabled()) {
      ds_.EnableControls();
      ++disabled_;
    }
  }
  // Restoring the record is best effort: any exception from the bookmark is swallowed so that the
  // controls are still disabled again, and no exception leaves a destructor.
  ~MasterWalk() {
    try {
      if (!mark_.Empty() && ds_.BookmarkValid(mark_)) ds_.GotoBookmark(mark_);
    } catch (...) {
    }
    for (int i = 0; i < disabled_; ++i) ds_.DisableControls();
  }
  MasterWalk(const MasterWalk&) = delete;
  MasterWalk& operator=(const MasterWalk&) = delete;

 private:
  TClientDataSet& ds_;
  TBookmark mark_;
  int disabled_ = 0;
};

// Reads a plain table's visible record without moving its cursor.
class DisplayRecord {
 public:
  // Begin and end are paired by this object's lifetime, so an exception while reading a record
  // still ends the display record.
  DisplayRecord(const TClientDataSet& ds, int recNo) : ds_(ds) { ds_.BeginDisplayRecord(recNo); }
  ~DisplayRecord() { ds_.EndDisplayRecord(); }
  DisplayRecord(const DisplayRecord&) = delete;
  DisplayRecord& operator=(const DisplayRecord&) = delete;

 private:
  const TClientDataSet& ds_;
};

class Builder {
 public:
  Builder(const ReportLayout& layout, const std::vector<ReportTable>& tables) : tables_(tables) {
    // With no saved table layouts only the first data set is printed, using default columns;
    // otherwise every data set is, with defaults for those beyond the saved layouts.
    const std::size_t count = layout.tables.empty() ? std::min<std::size_t>(1, tables.size()) : tables.size();
    for (std::size_t i = 0; i < count; ++i) {
      TClientDataSet& ds = *tables[i].dataSet;
      ResolvedTable t;
      t.layout = i < layout.tables.size() ? layout.tables[i] : DefaultTableLayout(ds);
      for (auto& c : t.layout.columns) {
        TField* f = ds.FindField(c.field);
        if (f == nullptr)
          throw Error("打印表 " + IntToStr(static_cast<int>(i) + 1) + " 没有字段 " + c.field + "。");
        // An empty column title is taken from the field's display label, or from the field name
        // when that label is empty.
        if (c.title.empty()) c.title = f->DisplayLabel.empty() ? f->FieldName() : f->DisplayLabel;
        t.numeric.push_back(IsNumericFieldType(f->DataType()));
      }
      doc_.tables.push_back(std::move(t));
    }
    children_.resize(count);
    master_.assign(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
      if (!tables[i].linked) continue;
      const TClientDataSet* m = tables[i].dataSet->MasterSource();
      for (std::size_t j = 0; j < count && m != nullptr; ++j) {
        // A linked table attaches to the first other table that is its master source. The
        // `master_[j] != i` test stops two tables from becoming each other's master, which would
        // otherwise make emitting the tables recurse without end.
        if (j != i && tables[j].dataSet == m && master_[j] != static_cast<int>(i)) {
          master_[i] = static_cast<int>(j);
          children_[j].push_back(static_cast<int>(i));
          break;
        }
      }
    }
  }

  ReportDocument Build(const std::string& title) && {
    doc_.title = title;
    for (std::size_t i = 0; i < doc_.tables.size(); ++i) {
      // Only tables without a master start here; details are emitted from inside their master's
      // rows.
      if (master_[i] < 0) EmitTable(static_cast<int>(i), 0);
    }
    return std::move(doc_);
  }

 private:
  TableReader Reader(int t) {
    TableReader r;
    r.ds = tables_[t].dataSet;
    r.table = &doc_.tables[t];
    const TableLayout& l = r.table->layout;
    for (std::size_t c = 0; c < l.columns.size(); ++c) {
      r.fields.push_back(&r.ds->FieldByName(l.columns[c].field));
      const bool summed = std::any_of(l.sums.begin(), l.sums.end(),
                                      [&](const std::string& s) { return SameText(s, l.columns[c].field); });
      // A sum on a non-numeric column is ignored, so `EmitSums` never formats text fields as
      // numbers.
      r.summed.push_back(summed && r.table->numeric[c]);
    }
    if (!l.groupBy.empty()) {
      r.group = r.ds->FindField(l.groupBy);
      if (r.group == nullptr) throw Error("打印表没有分组字段 " + l.groupBy + "。");
      r.groupTitle = r.group->DisplayLabel.empty() ? r.group->FieldName() : r.group->DisplayLabel;
    }
    return r;
  }

  void Emit(LineKind kind, int t, int depth, std::vector<std::string> cells) {
    doc_.lines.push_back({kind, t, depth, std::move(cells)});
  }

  void EmitSums(LineKind kind, int t, int depth, const TableReader& r, const std::vector<double>& sums) {
    const auto& columns = r.table->layout.columns;
    std::vector<std::string> cells(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (r.summed[c]) cells[c] = FormatFloat(columns[c].format, sums[c]);
    }
    // When the first column is not itself summed it carries the subtotal or total label instead.
    if (!cells.empty() && !r.summed[0]) cells[0] = kind == LineKind::Total ? kTotalLabel : kSubtotalLabel;
    Emit(kind, t, depth, std::move(cells));
  }

  void EmitTable(int t, int depth) {
    TableReader r = Reader(t);
    TClientDataSet& ds = *r.ds;
    // An inactive data set or a layout with no columns produces no lines at all, not even column
    // titles.
    const int count = ds.Active() ? ds.RecordCount() : 0;
    if (count == 0 || r.fields.empty()) return;
    std::vector<int> order(count);
    // Record numbers start at 1. `keys` is indexed by record number, so slot 0 is unused. The
    // stable sort keeps record order within a group: keys B, A, B give the order 2, 1, 3.
    std::iota(order.begin(), order.end(), 1);
    std::vector<std::string> keys;
    if (r.group != nullptr) {
      keys.resize(count + 1);
      for (int n = 1; n <= count; ++n) {
        DisplayRecord rec(ds, n);
        keys[n] = r.group->DisplayText();
      }
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    }
    // Only a table with details moves its real cursor; a leaf table reads records through
    // `DisplayRecord` instead.
    const bool walk = !children_[t].empty();
    std::optional<MasterWalk> masterWalk;
    if (walk) masterWalk.emplace(ds);

    std::vector<std::string> titles;
    for (const auto& c : r.table->layout.columns) titles.push_back(c.title);
    Emit(LineKind::Titles, t, depth, titles);
    const bool anySum = std::find(r.summed.begin(), r.summed.end(), true) != r.summed.end();
    std::vector<double> subtotal(r.fields.size()), total(r.fields.size());
    bool inGroup = false;
    std::string groupKey;
    for (int n : order) {
      // A change of group key first closes the previous group with its subtotal. For a master it
      // also repeats the column titles, since detail lines came in between.
      if (r.group != nullptr && (!inGroup || keys[n] != groupKey)) {
        if (inGroup && anySum) EmitSums(LineKind::Subtotal, t, depth, r, subtotal);
        if (inGroup && walk) Emit(LineKind::Titles, t, depth, titles);
        groupKey = keys[n];
        inGroup = true;
        std::fill(subtotal.begin(), subtotal.end(), 0.0);
        Emit(LineKind::GroupTitle, t, depth, {r.groupTitle + "：" + groupKey});
      }
      std::vector<std::string> cells(r.fields.size());
      auto read = [&] {
        for (std::size_t c = 0; c < r.fields.size(); ++c) {
          cells[c] = CellText(*r.fields[c], r.table->layout.columns[c]);
          if (r.summed[c]) {
            const double v = r.fields[c]->AsFloat();
            subtotal[c] += v;
            total[c] += v;
          }
        }
      };
      if (walk) {
        ds.SetRecNo(n);
        read();
      } else {
        DisplayRecord rec(ds, n);
        read();
      }
      Emit(LineKind::Row, t, depth, std::move(cells));
      if (walk) {
        const std::size_t before = doc_.lines.size();
        for (int child : children_[t]) EmitTable(child, depth + 1);
        // The master's titles again after its details, so that its next row reads under them.
        if (doc_.lines.size() != before && n != order.back()) Emit(LineKind::Titles, t, depth, titles);
      }
    }
    // The last group's subtotal is emitted here, because no further key change triggers it. The
    // grand total needs both the layout's total flag and at least one summed column.
    if (inGroup && anySum) EmitSums(LineKind::Subtotal, t, depth, r, subtotal);
    if (r.table->layout.total && anySum) EmitSums(LineKind::Total, t, depth, r, total);
  }

  const std::vector<ReportTable>& tables_;
  ReportDocument doc_;
  std::vector<std::vector<int>> children_;
  std::vector<int> master_;
};

}  // namespace

ReportDocument BuildDocument(const ReportLayout& layout, const std::vector<ReportTable>& tables) {
  return Builder(layout, tables).Build(layout.title);
}

// Replaces each `{Name}` with its value and keeps unknown markers unchanged. For example, with
// Page=1 and Pages=3, "p{Page}/{Pages} {X}" becomes "p1/3 {X}".
std::string ExpandPlaceholders(const std::string& text, const std::map<std::string, std::string>& values) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    const std::size_t close = open == std::string::npos ? open : text.find('}', open);
    // A text with no further `{`, or with a `{` that has no closing `}`, stops the scan here; the
    // rest is copied unchanged by the append after the loop.
    if (close == std::string::npos) break;
    out.append(text, i, open - i);
    const auto it = values.find(text.substr(open + 1, close - open - 1));
    out += it != values.end() ? it->second : text.substr(open, close - open + 1);
    i = close + 1;
  }
  out.append(text, std::min(i, text.size()), std::string::npos);
  return out;
}

}  // namespace sw::printdesk
