// The change log of the client data set: update status, the delta packet, merging and undoing changes.

#include <algorithm>
#include <unordered_set>

#include "DataSetInternal.h"
#include "sw/dataset/ClientDataSet.h"

namespace sw {

// ---- Change log ----

TUpdateStatus TClientDataSet::UpdateStatus() const {
  // An unposted insert reports usInserted; otherwise the current id's status comes from changes_,
  // and a record without an entry reports usUnmodified.
  if (state_ == TDataSetState::dsInsert) return TUpdateStatus::usInserted;
  std::uint32_t id = CurrentId();
  if (id == kNone) return TUpdateStatus::usUnmodified;
  auto it = changes_.find(id);
  return it == changes_.end() ? TUpdateStatus::usUnmodified : it->second.status;
}

Variant TClientDataSet::GetDelta() const {
  CheckActive();
  // Only data fields go into the delta; other kinds of field are left out.
  std::vector<TFieldDef> defs;
  for (const auto& d : table_->Defs()) {
    if (d.Kind == TFieldKind::fkData) defs.push_back(d);
  }
  DeltaWriter w(defs);
  std::unordered_set<std::uint32_t> seen;
  for (const LogEntry& e : log_) {
    // log_ can hold several entries per id, so only the first occurrence writes, using the
    // record's net status. Example: a record edited twice gives one ukModify.
    if (!seen.insert(e.id).second) continue;
    auto it = changes_.find(e.id);
    if (it == changes_.end()) continue;  // undone or reverted
    const Change& c = it->second;
    switch (c.status) {
      case TUpdateStatus::usModified:
        // A modification is written as its original storage row c.orig paired with the row the
        // record now maps to.
        w.AddChange(TUpdateKind::ukModify, table_.get(), c.orig, table_.get(), RowOf(e.id));
        break;
      case TUpdateStatus::usInserted:
        w.AddChange(TUpdateKind::ukInsert, nullptr, 0, table_.get(), RowOf(e.id));
        break;
      case TUpdateStatus::usDeleted:
        // A record inserted and then deleted has no original row (orig is kNone), so it is left
        // out of the delta.
        if (c.orig != kNone) w.AddChange(TUpdateKind::ukDelete, table_.get(), c.orig, nullptr, 0);
        break;
      case TUpdateStatus::usUnmodified:
        break;
    }
  }
  return w.FinishVariant();
}

void TClientDataSet::Compact() {
  // Compaction runs only with an empty log in dsBrowse, because log entries and edit copies refer
  // to storage rows by number.
  if (!log_.empty() || state_ != TDataSetState::dsBrowse) return;
  // Rows are copied only when the table exceeds twice the live records plus 64. Example: 100
  // records compact only once the table holds more than 264 rows.
  if (table_->RowCount() <= natural_.size() * 2 + 64) return;
  auto t = std::make_unique<ColumnTable>(table_->Defs());
  t->Reserve(natural_.size());
  std::vector<std::uint32_t> rows(idCount_, kNone);
  // Live records are copied in natural order into the fresh table; rows is indexed by id, so ids
  // of removed records keep kNone.
  for (std::uint32_t id : natural_) rows[id] = t->AppendCopy(*table_, RowOf(id));
  table_ = std::move(t);
  rowOf_ = std::move(rows);
  // After the copy, ids no longer equal their row numbers, so the explicit map in rowOf_ must be
  // used.
  identityRows_ = false;
}

void TClientDataSet::MergeChangeLog() {
  CheckBrowseMode();
  for (const auto& [id, c] : changes_) {
    // Deleted records lose their storage row; their ids are not reused, because NewId only counts
    // upwards.
    if (c.status == TUpdateStatus::usDeleted) SetRowOf(id, kNone);
  }
  changes_.clear();
  log_.clear();
  Compact();
  Notify(Event::DataSetChanged);
}

void TClientDataSet::UndoEntry(const LogEntry& e) {
  // Undoing an insert removes the id from natural order and its row mapping, so the record
  // disappears altogether.
  if (e.kind == TUpdateKind::ukInsert) {
    auto it = std::find(natural_.begin(), natural_.end(), e.id);
    if (it != natural_.end()) natural_.erase(it);
    SetRowOf(e.id, kNone);
    changes_.erase(e.id);
    return;
  }
  // A modify or delete gets back the row and the change entry it had before the logged step.
  SetRowOf(e.id, e.prevRow);
  if (e.hadChange) {
    changes_[e.id] = e.prevChange;
  } else {
    changes_.erase(e.id);
  }
  if (e.kind == TUpdateKind::ukDelete) {
    // The saved natural position is clamped, so a log undone in a different order still inserts
    // within bounds.
    std::size_t at = std::min<std::size_t>(e.naturalPos, natural_.size());
    natural_.insert(natural_.begin() + static_cast<std::ptrdiff_t>(at), e.id);
  }
}

bool TClientDataSet::UndoLastChange(bool followChange) {
  CheckActive();
  // A pending edit or insert is discarded first, without Cancel hooks.
  InternalCancel();
  if (log_.empty()) return false;
  LogEntry e = log_.back();
  log_.pop_back();
  UndoEntry(e);
  RebuildView(true);
  // An undone insert no longer exists, so only other kinds can be followed; if the record is
  // hidden the cursor stays where RebuildView left it.
  if (followChange && e.kind != TUpdateKind::ukInsert) {
    const auto& v = View();
    auto it = std::find(v.begin(), v.end(), e.id);
    if (it != v.end()) pos_ = static_cast<std::size_t>(it - v.begin());
  }
  Notify(Event::DataSetChanged);
  return true;
}

void TClientDataSet::RevertRecord() {
  CheckActive();
  InternalCancel();
  std::uint32_t id = CurrentId();
  if (id == kNone) return;
  // The log is walked backwards so each undone entry restores the state before it; erasing at i
  // does not shift the entries still to be visited.
  for (std::size_t i = log_.size(); i-- > 0;) {
    if (log_[i].id != id) continue;
    UndoEntry(log_[i]);
    log_.erase(log_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  RebuildView(true);
  Notify(Event::DataSetChanged);
}

void TClientDataSet::CancelUpdates() {
  CheckActive();
  InternalCancel();
  while (!log_.empty()) {
    UndoEntry(log_.back());
    log_.pop_back();
  }
  changes_.clear();
  // With the log now empty, Compact may drop rows left by undone edits and inserts.
  Compact();
  RebuildView(true);
  Notify(Event::DataSetChanged);
}

}  // namespace sw
