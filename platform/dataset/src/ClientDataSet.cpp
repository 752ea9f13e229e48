// The data set's frame: observers, states and notifications, opening and closing, navigation, the hooks and
// bookmarks. The other rooms: DataSetFields.cpp (fields and the current record's values), DataSetEditing.cpp,
// DataSetView.cpp (order, filter, master link, locate), DataSetChangeLog.cpp and DataSetStorage.cpp (record
// ids, storage rows and data packets).

#include "sw/dataset/ClientDataSet.h"

#include <algorithm>

#include "DataSetInternal.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw {

// ---- Observers ----

TDataLink::~TDataLink() {
  // Detaching in the destructor takes this link out of its data set's links_, so Notify no longer
  // finds it after the link is gone.
  SetDataSet(nullptr);
}

void TDataLink::SetDataSet(TClientDataSet* ds) {
  // Re-attaching to the data set it already watches returns early, so this path never adds a
  // second entry for the same link.
  if (dataSet_ == ds) return;
  if (dataSet_ != nullptr) {
    auto& l = dataSet_->links_;
    // The erase-remove pass drops every entry of this link from the old data set's list before the
    // new one is set.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  dataSet_ = ds;
  if (ds != nullptr) ds->links_.push_back(this);
}

TDataSource::TDataSource(TClientDataSet* ds) {
  // Attaching goes through SetDataSet, so a source built with a data set is listed as its observer
  // from the start; a null ds leaves it detached.
  SetDataSet(ds);
}

void TDataSource::DataSetChanged() {
  // Whole-set changes and scrolls both reach OnDataChange with a null field; only RecordChanged
  // passes the field whose value was set.
  if (OnDataChange) OnDataChange(*this, nullptr);
}
void TDataSource::DataSetScrolled() {
  if (OnDataChange) OnDataChange(*this, nullptr);
}
void TDataSource::RecordChanged(TField* field) {
  if (OnDataChange) OnDataChange(*this, field);
}
void TDataSource::StateChanged() {
  // State changes reach only OnStateChange, never OnDataChange.
  if (OnStateChange) OnStateChange(*this);
}

// ---- TClientDataSet: basics ----

TClientDataSet::TClientDataSet() = default;

TClientDataSet::~TClientDataSet() {
  // Each link's back pointer is cleared directly instead of through SetDataSet, which would erase
  // from links_ while this loop walks it; surviving links then see no data set.
  for (TDataLink* l : links_) l->dataSet_ = nullptr;
  links_.clear();
}

void TClientDataSet::AddFieldDef(std::string name, TFieldType type, int size, bool required) {
  // The definition is only recorded here; it becomes a column at the next CreateDataSet, which
  // copies fieldDefs_.
  TFieldDef d;
  d.Name = std::move(name);
  d.DataType = type;
  d.Size = size;
  d.Required = required;
  fieldDefs_.push_back(std::move(d));
}

void TClientDataSet::CheckActive() const {
  // Every state other than dsInactive passes, including dsEdit and dsInsert.
  if (state_ == TDataSetState::dsInactive) throw Error("Cannot perform this operation on a closed dataset");
}

void TClientDataSet::CheckBrowseMode() {
  CheckActive();
  // A pending edit or insert is resolved before browsing: it is posted if any value was set
  // (modified_), otherwise cancelled. Example: Edit() followed by Next() with no SetValue cancels
  // and drops the edit copy row.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    if (modified_) {
      Post();
    } else {
      Cancel();
    }
  }
}

void TClientDataSet::SetState(TDataSetState s) {
  // Setting the same state again sends no notification.
  if (state_ == s) return;
  state_ = s;
  Notify(Event::StateChanged);
}

void TClientDataSet::Notify(Event e, TField* field) {
  // While controls are disabled, data, scroll and record events collapse into the single
  // heldChange_ flag; state events are dropped here because EnableControls compares the state with
  // stateAtDisable_ instead.
  if (disableCount_ > 0) {
    if (e != Event::StateChanged) heldChange_ = true;
    return;
  }
  // A copy is walked because an observer's handler may attach or detach links while it runs, which
  // would invalidate iterators into links_.
  std::vector<TDataLink*> snapshot = links_;
  for (TDataLink* l : snapshot) {
    // A link detached by an earlier handler in this same pass is skipped rather than called.
    if (std::find(links_.begin(), links_.end(), l) == links_.end()) continue;  // removed meanwhile
    switch (e) {
      case Event::DataSetChanged:
        l->DataSetChanged();
        break;
      case Event::Scrolled:
        l->DataSetScrolled();
        break;
      case Event::RecordChanged:
        l->RecordChanged(field);
        break;
      case Event::StateChanged:
        l->StateChanged();
        break;
    }
  }
}

void TClientDataSet::DisableControls() {
  // Disabling nests by count; only the outermost call records the state and clears the held flag.
  if (disableCount_++ == 0) {
    stateAtDisable_ = state_;
    heldChange_ = false;
  }
}

void TClientDataSet::EnableControls() {
  // An EnableControls without a matching DisableControls is ignored, so the count never goes below
  // zero.
  if (disableCount_ == 0) return;
  // Only the outermost EnableControls delivers anything.
  if (--disableCount_ != 0) return;
  // One state notification is sent only if the net state differs. Example: disabled in dsBrowse,
  // then Edit and Post return to dsBrowse, so no StateChanged is sent.
  if (stateAtDisable_ != state_) Notify(Event::StateChanged);
  if (heldChange_) {
    heldChange_ = false;
    // Any held events, whatever their kind, are replayed as one DataSetChanged.
    Notify(Event::DataSetChanged);
  }
}

// ---- Opening and closing ----

void TClientDataSet::ResetRecords(std::unique_ptr<ColumnTable> table) {
  // Each loaded storage row i becomes record id i with the identity mapping (rowOf_ empty,
  // identityRows_ true), natural order 0..n-1, the natural view, an empty change log and the
  // cursor on the first record.
  table_ = std::move(table);
  std::size_t n = table_->RowCount();
  rowOf_.clear();
  rowOf_.shrink_to_fit();
  identityRows_ = true;
  // idCount_ starts at the row count so ids handed out by NewId continue after the loaded records;
  // with 5 rows the next id is 5.
  idCount_ = static_cast<std::uint32_t>(n);
  displayRows_.clear();
  natural_.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) natural_[i] = i;
  natural_.shrink_to_fit();
  view_.clear();
  view_.shrink_to_fit();
  viewIsNatural_ = true;
  changes_.clear();
  log_.clear();
  pos_ = 0;
  bof_ = true;
  // bof_ is set even when records exist, while eof_ is set only when the table has no rows.
  eof_ = n == 0;
  editRow_ = editId_ = kNone;
  modified_ = false;
}

void TClientDataSet::CreateDataSet() {
  // Recreating an open data set closes it first, so BeforeClose handlers run.
  if (Active()) Close();
  if (fieldDefs_.empty()) throw Error("Cannot create a data set without field definitions");
  std::vector<TFieldDef> defs = fieldDefs_;
  // Data fields are moved ahead of the others while keeping their relative order, so the table's
  // data columns come first. Example: [calculated A, data B, data C] becomes [B, C, A].
  std::stable_partition(defs.begin(), defs.end(),
                        [](const TFieldDef& d) { return d.Kind == TFieldKind::fkData; });
  auto table = std::make_unique<ColumnTable>(defs);  // raises for duplicate names or unknown types
  // fieldDefs_ is replaced only after the table was built, so a throwing ColumnTable constructor
  // leaves the definitions as they were.
  fieldDefs_ = defs;
  ResetRecords(std::move(table));
  BuildFields();
  // The state is set directly rather than through SetState, so observers hear of it only at the
  // notifications below, after the view exists.
  state_ = TDataSetState::dsBrowse;
  // An index or filter that does not fit the new fields is dropped, and the error is raised once open.
  std::string problem = RefitIndexAndFilter();
  // Without keeping the current record, the cursor lands on the first visible record.
  RebuildView(false);
  Notify(Event::StateChanged);
  Notify(Event::DataSetChanged);
  DoAfterOpen();
  // The data set is open and AfterOpen has run before this throw, so a caller catching the error
  // still has an active data set.
  if (!problem.empty()) throw Error(problem);
}

std::string TClientDataSet::RefitIndexAndFilter() {
  // Index and filter are tried independently; a failing one is cleared and the other still
  // applies. The first message wins, so an index error hides a filter error, and an empty result
  // means both fit.
  std::string problem;
  try {
    ResolveIndex();
  } catch (const Error& e) {
    indexName_.clear();
    indexFieldNames_.clear();
    key_.clear();
    problem = e.what();
  }
  try {
    CompileFilter();
  } catch (const Error& e) {
    // filtered_ is switched off along with the expression, so the view does not treat the data set
    // as filtered with nothing to test.
    filtered_ = false;
    filter_.reset();
    if (problem.empty()) problem = e.what();
  }
  return problem;
}

void TClientDataSet::Open() {
  // An active data set is left as is; an inactive one cannot be opened through this call and
  // always throws, so activation goes through CreateDataSet or SetData.
  if (Active()) return;
  throw Error("Missing data provider or data packet");
}

void TClientDataSet::SetActive(bool active) {
  if (active) {
    Open();
  } else {
    Close();
  }
}

void TClientDataSet::Close() {
  if (!Active()) return;
  // BeforeClose runs before anything is torn down, so its handler can still read fields and
  // records.
  DoBeforeClose();
  // A pending edit or insert is discarded through InternalCancel, so no Cancel hooks fire during a
  // close.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) InternalCancel();
  fields_.clear();
  table_.reset();
  rowOf_.clear();
  identityRows_ = true;
  idCount_ = 0;
  displayRows_.clear();
  natural_.clear();
  view_.clear();
  viewIsNatural_ = true;
  changes_.clear();
  log_.clear();
  // key_ and filter_ are dropped but indexName_, indexFieldNames_ and filterText_ are kept, so
  // RefitIndexAndFilter can resolve them again at the next open.
  key_.clear();
  filter_.reset();
  pos_ = 0;
  bof_ = eof_ = true;
  state_ = TDataSetState::dsInactive;
  Notify(Event::StateChanged);
  Notify(Event::DataSetChanged);
}

void TClientDataSet::EmptyDataSet() {
  CheckActive();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) InternalCancel();
  // The emptied table goes back through ResetRecords, so columns and fields stay while ids restart
  // at 0 and the change log is dropped; the state is unchanged.
  table_->Clear();
  auto t = std::move(table_);
  ResetRecords(std::move(t));
  RebuildView(false);
  Notify(Event::DataSetChanged);
}

// ---- Navigation ----

void TClientDataSet::SetCursor(std::size_t pos) {
  std::size_t n = View().size();
  // The cursor is clamped to the visible records, and 0 when there are none. Example: 3 records
  // and pos 7 give 2.
  pos_ = n == 0 ? 0 : std::min(pos, n - 1);
}

int TClientDataSet::RecordCount() const {
  if (!Active()) return 0;
  // This counts visible records (after filter and master link), not storage rows.
  return static_cast<int>(View().size());
}

int TClientDataSet::RecNo() const {
  // RecNo is 1-based; 0 means inactive or no visible record.
  if (!Active() || View().empty()) return 0;
  return static_cast<int>(pos_) + 1;
}

void TClientDataSet::First() {
  // The pending edit is resolved before BeforeScroll, so the scroll hooks see the data set in
  // browse mode; the hooks fire even when the cursor is already on the first record.
  CheckBrowseMode();
  DoBeforeScroll();
  pos_ = 0;
  bof_ = true;
  eof_ = View().empty();
  Notify(Event::Scrolled);
  DoAfterScroll();
}

void TClientDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  std::size_t n = View().size();
  // Example: 5 visible records put the cursor at 4 with eof_ set and bof_ cleared; with none, both
  // flags end up set.
  pos_ = n == 0 ? 0 : n - 1;
  eof_ = true;
  bof_ = n == 0;
  Notify(Event::Scrolled);
  DoAfterScroll();
}

void TClientDataSet::Next() {
  MoveBy(1);
}
void TClientDataSet::Prior() {
  MoveBy(-1);
}

int TClientDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  std::size_t n = View().size();
  // With no visible records both flags are set and no scroll hooks run.
  if (n == 0) {
    bof_ = eof_ = true;
    return 0;
  }
  // The arithmetic is signed so a negative distance from position 0 does not wrap around.
  long target = static_cast<long>(pos_) + distance;
  // Example: pos 2, 5 records, distance 10 gives target 12, clamped to 4, so moved is 2.
  long clamped = std::clamp(target, 0L, static_cast<long>(n) - 1);
  int moved = static_cast<int>(clamped - static_cast<long>(pos_));
  // Scroll hooks and the Scrolled event fire only when the cursor actually moves.
  if (moved != 0) {
    DoBeforeScroll();
    pos_ = static_cast<std::size_t>(clamped);
    bof_ = eof_ = false;
    Notify(Event::Scrolled);
    DoAfterScroll();
  }
  // A move cut short by the ends sets the flag at that end: in the example above moved 2 differs
  // from 10, so eof_ is set; Next on the last record moves 0 and sets eof_ without any scroll
  // events.
  if (distance > 0 && moved != distance) eof_ = true;
  if (distance < 0 && moved != distance) bof_ = true;
  return moved;
}

void TClientDataSet::BeginDisplayRecord(int recNo) const {
  // Each call pushes a storage row onto displayRows_, which CurrentRow reads first, so fields show
  // that record until the matching EndDisplayRecord; calls nest as a stack.
  const int n = RecordCount();
  if (recNo < 1 || recNo > n) {
    throw Error("Record " + std::to_string(recNo) + " is out of range 1.." + std::to_string(n));
  }
  const auto pos = static_cast<std::size_t>(recNo - 1);
  // In dsEdit the record under the cursor is shown from the edit copy, so unposted values appear
  // in its display.
  const bool editing = state_ == TDataSetState::dsEdit && pos == pos_;
  displayRows_.push_back(editing ? editRow_ : RowOf(View()[pos]));
}

void TClientDataSet::EndDisplayRecord() const {
  // An unmatched EndDisplayRecord is ignored.
  if (!displayRows_.empty()) displayRows_.pop_back();
}

void TClientDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  int n = RecordCount();
  if (n == 0) return;
  // The target is clamped and reached by a relative MoveBy. Example: 10 records, recNo 15 and
  // RecNo 3 give MoveBy(7).
  recNo = std::clamp(recNo, 1, n);
  MoveBy(recNo - RecNo());
}

// ---- Hooks ----

void TClientDataSet::DoBeforeInsert() {
  // Each hook calls its handler only when one is set; an exception from a handler propagates into
  // the operation that called the hook.
  if (BeforeInsert) BeforeInsert(*this);
}
void TClientDataSet::DoAfterInsert() {
  if (AfterInsert) AfterInsert(*this);
}
void TClientDataSet::DoBeforeEdit() {
  if (BeforeEdit) BeforeEdit(*this);
}
void TClientDataSet::DoAfterEdit() {
  if (AfterEdit) AfterEdit(*this);
}
void TClientDataSet::DoBeforePost() {
  if (BeforePost) BeforePost(*this);
}
void TClientDataSet::DoAfterPost() {
  if (AfterPost) AfterPost(*this);
}
void TClientDataSet::DoBeforeCancel() {
  if (BeforeCancel) BeforeCancel(*this);
}
void TClientDataSet::DoAfterCancel() {
  if (AfterCancel) AfterCancel(*this);
}
void TClientDataSet::DoBeforeDelete() {
  if (BeforeDelete) BeforeDelete(*this);
}
void TClientDataSet::DoAfterDelete() {
  if (AfterDelete) AfterDelete(*this);
}
void TClientDataSet::DoBeforeScroll() {
  // BeforeScroll and AfterScroll fire from First, Last, MoveBy, GotoBookmark, Locate, StartInsert
  // and Delete.
  if (BeforeScroll) BeforeScroll(*this);
}
void TClientDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(*this);
}
void TClientDataSet::DoOnNewRecord() {
  if (OnNewRecord) OnNewRecord(*this);
}
void TClientDataSet::DoAfterOpen() {
  if (AfterOpen) AfterOpen(*this);
}
void TClientDataSet::DoBeforeClose() {
  if (BeforeClose) BeforeClose(*this);
}

// ---- Bookmarks ----

TBookmark TClientDataSet::GetBookmark() const {
  // An unposted insert has no record id yet, so it yields an empty bookmark.
  if (state_ == TDataSetState::dsInsert) return {};
  // In dsEdit, CurrentId gives editId_, so the bookmark names the record being edited.
  return TBookmark{CurrentId()};
}

bool TClientDataSet::BookmarkValid(TBookmark b) const {
  if (!Active() || b.Empty()) return false;
  const auto& v = View();
  // The check is a linear search of the visible ids, so a bookmark to a hidden or deleted record
  // is invalid.
  return std::find(v.begin(), v.end(), b.id) != v.end();
}

void TClientDataSet::GotoBookmark(TBookmark b) {
  // The pending edit is resolved before the search, because posting can move records within the
  // view.
  CheckBrowseMode();
  const auto& v = View();
  // An empty bookmark is handled like an id that is not in the view.
  auto it = b.Empty() ? v.end() : std::find(v.begin(), v.end(), b.id);
  if (it == v.end()) throw Error("Record not found");
  DoBeforeScroll();
  pos_ = static_cast<std::size_t>(it - v.begin());
  bof_ = eof_ = false;
  Notify(Event::Scrolled);
  DoAfterScroll();
}

}  // namespace sw
