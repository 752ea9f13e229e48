// The view of the client data set: which records are visible (filter, record filter, master link) in which
// order (index), and the searches over them (locate, lookup).

#include <algorithm>

#include "DataSetInternal.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"

namespace sw {

namespace {

bool ValuesMatch(const Column& key, std::size_t krow, const Column& col, std::size_t row, bool ci,
                 bool partial) {
  // Null matches only null, whichever side it is on.
  bool kn = key.IsNull(krow), cn = col.IsNull(row);
  if (kn || cn) return kn && cn;
  switch (col.Storage()) {
    case TStorage::Bytes: {
      std::string_view a = key.GetBytes(krow), b = col.GetBytes(row);
      // A partial key compares only the key's length from the front of the column value. Example:
      // key "Sm" matches "Smith", but "Smith" does not match "Sm".
      if (partial) {
        if (b.size() < a.size()) return false;
        b = b.substr(0, a.size());
      }
      return ci ? SameText(a, b) : a == b;
    }
    case TStorage::Float64:
      // Floating-point values must be exactly equal; other non-text storage is compared as
      // integers.
      return key.GetFloat(krow) == col.GetFloat(row);
    default:
      return key.GetInt(krow) == col.GetInt(row);
  }
}

std::vector<Variant> ValueList(const Variant& v) {
  // An array supplies one value per key field; any other value is a single key.
  if (v.IsArray()) return v.AsArray().items;
  return {v};
}

}  // namespace

// ---- TIndexDefs ----

void TIndexDefs::Add(TIndexDef def) {
  // Blank names are rejected, and duplicates are detected case-insensitively through IndexOf.
  if (Trim(def.Name).empty()) throw Error("Index name is empty");
  if (IndexOf(def.Name) >= 0) throw Error("Index '" + def.Name + "' already exists");
  defs_.push_back(std::move(def));
}

const TIndexDef* TIndexDefs::Find(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[static_cast<std::size_t>(i)];
}

int TIndexDefs::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < defs_.size(); ++i) {
    if (SameText(defs_[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

void TIndexDefs::Delete(std::size_t index) {
  if (index >= defs_.size()) throw Error("Index definition number out of range");
  defs_.erase(defs_.begin() + static_cast<std::ptrdiff_t>(index));
}

// ---- Order, filter and master link ----

std::vector<std::size_t> TClientDataSet::KeyColumns(std::string_view names) const {
  // Names are resolved in order, and any unknown name throws before a column list is returned.
  std::vector<std::size_t> cols;
  for (const auto& n : SplitNames(names)) {
    int i = table_->IndexOf(n);
    if (i < 0) throw Error("Field '" + n + "' not found");
    cols.push_back(static_cast<std::size_t>(i));
  }
  return cols;
}

void TClientDataSet::ResolveIndex() {
  std::vector<KeyPart> key;
  // A named index takes precedence over IndexFieldNames.
  if (!indexName_.empty()) {
    const TIndexDef* def = indexDefs_.Find(indexName_);
    if (def == nullptr) throw Error("Index '" + indexName_ + "' not found");
    auto desc = SplitNames(def->DescFields);
    auto cins = SplitNames(def->CaseInsFields);
    auto listed = [](const std::vector<std::string>& list, const std::string& name) {
      return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameText(s, name); });
    };
    for (const auto& n : SplitNames(def->Fields)) {
      int i = table_->IndexOf(n);
      if (i < 0) throw Error("Field '" + n + "' not found");
      // A field sorts descending if the index option says so or it is listed in DescFields, and
      // case-insensitive likewise. Example: Fields "A;B" with DescFields "b" gives A ascending and
      // B descending.
      key.push_back(KeyPart{static_cast<std::size_t>(i),
                            (def->Options & ixDescending) != 0 || listed(desc, n),
                            (def->Options & ixCaseInsensitive) != 0 || listed(cins, n)});
    }
  } else {
    // IndexFieldNames gives ascending, case-sensitive parts.
    for (std::size_t c : KeyColumns(indexFieldNames_)) key.push_back(KeyPart{c, false, false});
  }
  // key_ is replaced only once every field resolved, so a throw leaves the previous key in place.
  key_ = std::move(key);
}

void TClientDataSet::CompileFilter() {
  // A blank filter text means no expression rather than an error.
  if (Trim(filterText_).empty()) {
    filter_.reset();
    return;
  }
  filter_ = std::make_unique<FilterExpr>(filterText_, *table_);
}

// Key parts are compared in order and ties are broken by record id, so the order is total;
// PositionAfterChange depends on it matching the order SortView produces.
bool TClientDataSet::Less(std::uint32_t a, std::uint32_t b) const {
  std::uint32_t ra = RowOf(a), rb = RowOf(b);
  for (const KeyPart& k : key_) {
    int c = table_->Col(k.column).Compare(ra, rb, k.caseInsensitive);
    if (c != 0) return k.descending ? c > 0 : c < 0;
  }
  return a < b;
}

bool TClientDataSet::Visible(std::uint32_t id) {
  std::uint32_t row = RowOf(id);
  if (master_ && master_->DataSet() != nullptr) {
    // With the master inactive or without a current record, no detail record is visible.
    if (masterNone_) return false;
    for (std::size_t i = 0; i < masterCols_.size(); ++i) {
      // Link values are compared exactly and case-sensitively against the master key row built in
      // RebuildView.
      if (!ValuesMatch(masterKey_->Col(i), 0, table_->Col(masterCols_[i]), row, false, false)) return false;
    }
  }
  // The master link applies whether or not filtering is on; the filter expression and
  // OnFilterRecord only with filtered_.
  if (!filtered_) return true;
  if (filter_ && !filter_->Matches(*table_, row, (filterOptions_ & foCaseInsensitive) != 0)) return false;
  if (onFilterRecord_) {
    // The guard resets filterRow_ even when the handler throws, so CurrentRow stops reading the
    // tested row afterwards.
    struct Guard {
      std::uint32_t& r;
      ~Guard() { r = kNone; }
    } guard{filterRow_};
    // While the handler runs, fields read this record through CurrentRow, not the record under the
    // cursor.
    filterRow_ = row;
    if (!onFilterRecord_(*this)) return false;
  }
  return true;
}

void TClientDataSet::SortView() {
  const std::size_t n = view_.size();
  // With no key or fewer than two records, the view keeps its natural order.
  if (key_.empty() || n < 2) return;
  // The keys are read once into flat arrays, so the comparisons touch only those; the order is the one Less
  // gives (nulls first, then values, then record ids).
  struct Part {
    const KeyPart* key;
    TStorage storage;
    std::vector<std::uint8_t> nulls;
    std::vector<std::int64_t> ints;
    std::vector<double> floats;
    std::vector<std::string_view> texts;
    std::vector<std::uint64_t> prefixes;  // texts: the first 8 bytes (letters folded when case-insensitive)
  };
  std::vector<Part> parts;
  for (const KeyPart& k : key_) {
    const Column& c = table_->Col(k.column);
    // Each key part stores a null flag per view position and the values in the array matching the
    // column's storage.
    Part p{&k, c.Storage(), std::vector<std::uint8_t>(n), {}, {}, {}, {}};
    if (p.storage == TStorage::Bytes) {
      p.texts.resize(n);
      p.prefixes.resize(n);
    } else if (p.storage == TStorage::Float64) {
      p.floats.resize(n);
    } else {
      p.ints.resize(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t row = RowOf(view_[i]);
      if (c.IsNull(row)) {
        p.nulls[i] = 1;
      } else if (p.storage == TStorage::Bytes) {
        p.texts[i] = c.GetBytes(row);
        // Big-endian, zero-padded: prefixes order like the texts' first bytes, and equal prefixes fall back
        // to the full comparison.
        std::uint64_t prefix = 0;
        std::string_view t = p.texts[i];
        for (std::size_t b = 0; b < 8; ++b) {
          auto ch = b < t.size() ? static_cast<unsigned char>(t[b]) : 0;
          // Only ASCII lowercase letters are folded to uppercase for case-insensitive keys.
          // Example: "ab" and "AB" give equal prefixes and then go to the full text comparison.
          if (k.caseInsensitive && ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 32);
          prefix = (prefix << 8) | ch;
        }
        p.prefixes[i] = prefix;
      } else if (p.storage == TStorage::Float64) {
        p.floats[i] = c.GetFloat(row);
      } else {
        p.ints[i] = c.GetInt(row);
      }
    }
    parts.push_back(std::move(p));
  }
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  // Sorting a list of positions keeps the comparisons on the flat arrays; the id list is
  // rearranged once afterwards.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (const Part& p : parts) {
      int c;
      if (p.nulls[a] || p.nulls[b]) {
        // A null sorts before any value and two nulls tie; a descending part reverses this as
        // well.
        c = p.nulls[a] == p.nulls[b] ? 0 : (p.nulls[a] ? -1 : 1);
      } else if (p.storage == TStorage::Bytes) {
        if (p.prefixes[a] != p.prefixes[b]) {
          c = p.prefixes[a] < p.prefixes[b] ? -1 : 1;
        } else {
          // Equal prefixes fall back to the full text comparison, case-insensitive when the key
          // part says so.
          c = p.key->caseInsensitive ? CompareText(p.texts[a], p.texts[b]) : p.texts[a].compare(p.texts[b]);
        }
      } else if (p.storage == TStorage::Float64) {
        c = p.floats[a] < p.floats[b] ? -1 : (p.floats[a] > p.floats[b] ? 1 : 0);
      } else {
        c = p.ints[a] < p.ints[b] ? -1 : (p.ints[a] > p.ints[b] ? 1 : 0);
      }
      if (c != 0) return p.key->descending ? c > 0 : c < 0;
    }
    // Ties across all parts fall back to the record id, as in Less.
    return view_[a] < view_[b];
  });
  std::vector<std::uint32_t> sorted(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = view_[order[i]];
  view_ = std::move(sorted);
}

void TClientDataSet::RebuildView(bool keepCurrent) {
  // The current record is remembered only in browse mode; during edit or insert the cursor is
  // restored by position.
  std::uint32_t cur = keepCurrent && state_ == TDataSetState::dsBrowse ? CurrentId() : kNone;
  bool linked = master_ && master_->DataSet() != nullptr;
  bool filtering = filtered_ && (filter_ || onFilterRecord_);
  if (linked) {
    // The master's current values, converted once to the kinds of the detail fields.
    TClientDataSet* m = master_->DataSet();
    // An inactive master or one without a current record makes masterNone_ hide every detail
    // record.
    masterNone_ = !m->Active() || m->CurrentRow() == kNone;
    masterCols_.clear();
    std::vector<TFieldDef> defs;
    for (const auto& n : master_->detailFields) {
      int i = table_->IndexOf(n);
      if (i < 0) throw Error("Field '" + n + "' not found");
      masterCols_.push_back(static_cast<std::size_t>(i));
      TFieldDef d = table_->Defs()[static_cast<std::size_t>(i)];
      // The key columns take the detail fields' types, under the names K0, K1 and so on, so each
      // master value is converted once to the detail's kind.
      d.Name = "K" + IntToStr(static_cast<std::int64_t>(defs.size()));
      defs.push_back(d);
    }
    masterKey_ = std::make_unique<ColumnTable>(defs);
    masterKey_->AppendNullRow();
    if (!masterNone_) {
      try {
        for (std::size_t i = 0; i < master_->masterFields.size(); ++i) {
          masterKey_->Col(i).Set(0, m->FieldByName(master_->masterFields[i]).Value());
        }
      } catch (const Error&) {
        masterNone_ = true;  // a master value that no detail field can hold matches no detail record
      }
    }
  }
  // Without index, filter or master link the natural list itself is the view and view_ is
  // released.
  if (key_.empty() && !filtering && !linked) {
    viewIsNatural_ = true;
    view_.clear();
    view_.shrink_to_fit();
  } else {
    view_.clear();
    if (!filtering && !linked) {
      view_ = natural_;
    } else {
      // Hidden records are skipped in natural order, and sorting happens afterwards.
      for (std::uint32_t id : natural_) {
        if (Visible(id)) view_.push_back(id);
      }
    }
    SortView();
    viewIsNatural_ = false;
  }
  const auto& v = View();
  // The remembered record gets its new position; otherwise the cursor keeps its clamped position
  // when keepCurrent is set and goes to the first record when it is not.
  auto it = cur == kNone ? v.end() : std::find(v.begin(), v.end(), cur);
  if (it != v.end()) {
    pos_ = static_cast<std::size_t>(it - v.begin());
  } else {
    SetCursor(keepCurrent ? pos_ : 0);
  }
  bof_ = eof_ = v.empty();
}

void TClientDataSet::PositionAfterChange(std::uint32_t id, std::size_t fallbackPos) {
  bool filtering = filtered_ && (filter_ || onFilterRecord_);
  bool linked = master_ && master_->DataSet() != nullptr;
  // In a natural view the fallback is checked first, which avoids a linear search in the common
  // case.
  if (viewIsNatural_) {
    // The record is where it was (an edit) or where it was inserted.
    pos_ = fallbackPos < natural_.size() && natural_[fallbackPos] == id
               ? fallbackPos
               : static_cast<std::size_t>(std::find(natural_.begin(), natural_.end(), id) - natural_.begin());
  } else if (!filtering && !linked) {
    // In a sorted, unfiltered view the record is removed and re-inserted at its place by Less, so
    // the rest of the view must already be in that order.
    auto it = std::find(view_.begin(), view_.end(), id);
    if (it != view_.end()) view_.erase(it);
    auto at = std::upper_bound(view_.begin(), view_.end(), id,
                               [this](std::uint32_t a, std::uint32_t b) { return Less(a, b); });
    pos_ = static_cast<std::size_t>(at - view_.begin());
    view_.insert(at, id);
  } else {
    // Filtered or linked views are rebuilt, because the posted record may now be hidden;
    // RebuildView(false) puts the cursor on the first record, and if the record is not found it
    // stays there.
    pos_ = fallbackPos;
    RebuildView(false);
    auto it = std::find(view_.begin(), view_.end(), id);
    if (it != view_.end()) pos_ = static_cast<std::size_t>(it - view_.begin());
    SetCursor(pos_);
  }
  SetCursor(pos_);
  bof_ = eof_ = View().empty();
}

void TClientDataSet::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                              const std::string& descFields, const std::string& caseInsFields,
                              int groupingLevel) {
  // This only defines the index; SetIndexName selects it.
  indexDefs_.Add(TIndexDef{name, fields, options, descFields, caseInsFields, groupingLevel});
}

void TClientDataSet::DeleteIndex(std::string_view name) {
  int i = indexDefs_.IndexOf(name);
  if (i < 0) throw Error("Index '" + std::string(name) + "' not found");
  // Deleting the active index clears its name and key, so the view falls back to natural order;
  // indexFieldNames_ is not resolved again here.
  if (SameText(indexName_, name)) {
    indexName_.clear();
    key_.clear();
    if (Active()) {
      RebuildView(true);
      Notify(Event::DataSetChanged);
    }
  }
  indexDefs_.Delete(static_cast<std::size_t>(i));
}

void TClientDataSet::SetIndexName(std::string_view name) {
  // The name is trimmed, and choosing it clears IndexFieldNames, so the two settings exclude each
  // other.
  ChooseIndex(Trim(name), "");
}

void TClientDataSet::SetIndexFieldNames(std::string_view names) {
  ChooseIndex("", std::string(names));
}

void TClientDataSet::ChooseIndex(std::string name, std::string fieldNames) {
  std::string oldName = indexName_, oldFields = indexFieldNames_;
  // A pending edit is resolved before the order changes, and that stays done even if resolving the
  // new index fails afterwards.
  if (Active()) CheckBrowseMode();
  indexName_ = std::move(name);
  indexFieldNames_ = std::move(fieldNames);
  // While inactive the names are only stored; RefitIndexAndFilter resolves them at the next open.
  if (!Active()) return;
  try {
    ResolveIndex();
  } catch (...) {
    // A failed resolve restores the previous names; key_ is still the old key because ResolveIndex
    // assigns it only on success.
    indexName_ = oldName;
    indexFieldNames_ = oldFields;
    throw;
  }
  RebuildView(true);
  Notify(Event::DataSetChanged);
}

void TClientDataSet::SetFilter(std::string_view text) {
  if (Active()) {
    CheckBrowseMode();
    std::unique_ptr<FilterExpr> f;
    // The expression is compiled before anything is assigned, so bad text leaves the previous
    // filter in force.
    if (!Trim(text).empty()) f = std::make_unique<FilterExpr>(text, *table_);  // raises before any change
    filterText_ = std::string(text);
    filter_ = std::move(f);
    // With filtering off the new text is only stored; it takes effect when SetFiltered(true)
    // rebuilds the view.
    if (filtered_) {
      RebuildView(false);
      SetCursor(0);
      Notify(Event::DataSetChanged);
    }
  } else {
    filterText_ = std::string(text);
  }
}

void TClientDataSet::SetFiltered(bool on) {
  if (on == filtered_) return;
  if (Active()) CheckBrowseMode();
  filtered_ = on;
  if (Active()) {
    RebuildView(false);
    // Switching filtering on or off moves the cursor to the first visible record.
    SetCursor(0);
    Notify(Event::DataSetChanged);
  }
}

void TClientDataSet::SetFilterOptions(TFilterOptions o) {
  filterOptions_ = o;
  // The options apply at the next view rebuild; Refresh rebuilds now only while filtering is
  // active.
  if (Active() && filtered_) Refresh();
}

void TClientDataSet::SetOnFilterRecord(TFilterRecordEvent fn) {
  onFilterRecord_ = std::move(fn);
  if (Active() && filtered_) Refresh();
}

void TClientDataSet::Refresh() {
  CheckBrowseMode();
  // The current record is kept if it is still visible.
  RebuildView(true);
  Notify(Event::DataSetChanged);
}

void TClientDataSet::SetMasterSource(TClientDataSet* master, std::string_view masterFields,
                                     std::string_view detailFields) {
  if (master == this) throw Error("A data set cannot be its own master");
  // A null master removes the link, and the destroyed link detaches from the old master.
  if (master == nullptr) {
    master_.reset();
    masterKey_.reset();
    if (Active()) Refresh();
    return;
  }
  auto mf = SplitNames(masterFields), df = SplitNames(detailFields);
  // Master and detail field lists must be non-empty and of equal length; they pair up by position.
  if (mf.empty() || mf.size() != df.size()) throw Error("Master fields and detail fields do not pair up");
  // Detail fields can be checked only while this data set is open, and master fields only while
  // the master is open.
  if (Active()) KeyColumns(detailFields);  // raises for an unknown detail field
  if (master->Active()) {
    for (const auto& n : mf) master->FieldByName(n);
  }
  auto link = std::make_unique<MasterLink>(*this);
  link->masterFields = std::move(mf);
  link->detailFields = std::move(df);
  // The new link is attached before it replaces the old one, whose destruction detaches it from
  // its master.
  link->SetDataSet(master);
  master_ = std::move(link);
  if (Active()) {
    CheckBrowseMode();
    RebuildView(false);
    Notify(Event::DataSetChanged);
  }
}

TClientDataSet* TClientDataSet::MasterSource() const {
  return master_ ? master_->DataSet() : nullptr;
}

void TClientDataSet::MasterChanged() {
  // Each change of the master moves the detail to its first matching record, after any pending
  // detail edit is posted or cancelled.
  if (!Active()) return;
  CheckBrowseMode();
  RebuildView(false);
  pos_ = 0;
  bof_ = true;
  eof_ = View().empty();
  Notify(Event::DataSetChanged);
}

void TClientDataSet::ApplyMasterValues() {
  if (!master_ || master_->DataSet() == nullptr) return;
  TClientDataSet* m = master_->DataSet();
  if (!m->Active() || m->CurrentRow() == kNone) return;
  for (std::size_t i = 0; i < master_->masterFields.size(); ++i) {
    TField* d = FindField(master_->detailFields[i]);
    // Each link value of the master is written into the new record's matching detail field; a
    // detail field that is not found is skipped.
    if (d != nullptr) table_->Col(d->Index()).Set(editRow_, m->FieldByName(master_->masterFields[i]).Value());
  }
}

// ---- Searching ----

long TClientDataSet::FindMatch(const std::vector<std::size_t>& cols, const std::vector<Variant>& values,
                               TLocateOptions o) const {
  // The key row takes the searched columns' types, so each search value is converted once before
  // comparing.
  if (values.size() != cols.size()) throw Error("Locate needs one value per field");
  std::vector<TFieldDef> defs;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    TFieldDef d = table_->Defs()[cols[i]];
    d.Name = "K" + IntToStr(static_cast<std::int64_t>(i));
    defs.push_back(d);
  }
  ColumnTable key(defs);
  key.AppendNullRow();
  for (std::size_t i = 0; i < cols.size(); ++i)
    key.Col(i).Set(0, values[i]);  // raises when a value does not fit
  bool ci = (o & loCaseInsensitive) != 0, partial = (o & loPartialKey) != 0;
  const auto& v = View();
  // The search is linear in view order and returns the first match, or -1 when there is none.
  for (std::size_t p = 0; p < v.size(); ++p) {
    std::uint32_t row = RowOf(v[p]);
    bool all = true;
    for (std::size_t i = 0; i < cols.size() && all; ++i) {
      all = ValuesMatch(key.Col(i), 0, table_->Col(cols[i]), row, ci, partial);
    }
    if (all) return static_cast<long>(p);
  }
  return -1;
}

bool TClientDataSet::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  long p = FindMatch(KeyColumns(keyFields), ValueList(keyValues), options);
  // When nothing matches, the cursor stays and no scroll hooks fire.
  if (p < 0) return false;
  DoBeforeScroll();
  pos_ = static_cast<std::size_t>(p);
  bof_ = eof_ = false;
  Notify(Event::Scrolled);
  DoAfterScroll();
  return true;
}

Variant TClientDataSet::Lookup(std::string_view keyFields, const Variant& keyValues,
                               std::string_view resultFields) {
  CheckActive();  // a lookup neither moves nor ends a pending edit
  auto result = KeyColumns(resultFields);
  long p = FindMatch(KeyColumns(keyFields), ValueList(keyValues), 0);
  if (p < 0) return Variant::Null();
  std::uint32_t row = RowOf(View()[static_cast<std::size_t>(p)]);
  // One result field gives its value directly, several give an array in the listed order, and no
  // match gives Null.
  if (result.size() == 1) return table_->Col(result[0]).Get(row);
  std::vector<Variant> out;
  for (std::size_t c : result) out.push_back(table_->Col(c).Get(row));
  return Variant::Array(std::move(out));
}

}  // namespace sw
