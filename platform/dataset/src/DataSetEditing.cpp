// Editing of the client data set: insert, append, edit, post, cancel and delete with their hooks and the
// entries they write to the change log.

#include <algorithm>

#include "DataSetInternal.h"
#include "sw/core/Error.h"
#include "sw/dataset/ClientDataSet.h"

namespace sw {

// ---- Editing ----

void TClientDataSet::StartInsert(bool append) {
  // The pending edit is resolved before BeforeInsert, so an insert never starts while another
  // record is being edited.
  CheckBrowseMode();
  DoBeforeInsert();
  DoBeforeScroll();
  std::uint32_t cur = CurrentId();
  // insertAt_ is a position in natural_: the end for Append or an empty view, the cursor for a
  // natural view, otherwise the natural position of the current record, so the new one goes before
  // it.
  if (append || cur == kNone) {
    insertAt_ = natural_.size();
  } else if (viewIsNatural_) {
    insertAt_ = pos_;
  } else {
    insertAt_ = static_cast<std::size_t>(std::find(natural_.begin(), natural_.end(), cur) - natural_.begin());
  }
  // The new record lives in a null row appended at the end of the table; it gets an id only at
  // Post.
  editRow_ = table_->AppendNullRow();
  editId_ = kNone;
  modified_ = false;
  // SetState announces dsInsert before master values and OnNewRecord are applied, so their writes
  // go into the edit row.
  SetState(TDataSetState::dsInsert);
  try {
    ApplyMasterValues();
    DoOnNewRecord();
  } catch (...) {
    // If master values or OnNewRecord fail, the insert is undone and the error rethrown;
    // BeforeInsert and BeforeScroll have already run.
    InternalCancel();
    throw;
  }
  Notify(Event::DataSetChanged);
  DoAfterInsert();
  DoAfterScroll();
}

void TClientDataSet::Append() {
  StartInsert(true);
}
void TClientDataSet::Insert() {
  StartInsert(false);
}

void TClientDataSet::Edit() {
  CheckActive();
  // Calling Edit while already editing or inserting does nothing.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  // Editing an empty data set starts an insert instead.
  if (IsEmpty()) {
    Insert();
    return;
  }
  DoBeforeEdit();
  std::uint32_t id = CurrentId();
  // Edits go into a copy appended to the table; the original row stays mapped until Post, which
  // keeps OldValue working while editing.
  editRow_ = table_->AppendCopy(*table_, RowOf(id));
  editId_ = id;
  modified_ = false;
  SetState(TDataSetState::dsEdit);
  DoAfterEdit();
}

void TClientDataSet::Post() {
  CheckActive();
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  DoBeforePost();
  for (const auto& f : fields_) {
    // Only data fields are checked for required values; a throw leaves the data set in edit or
    // insert mode.
    if (f->Required() && f->FieldKind() == TFieldKind::fkData && table_->Col(f->Index()).IsNull(editRow_)) {
      throw Error("Field '" + f->FieldName() + "' must have a value");
    }
  }
  std::uint32_t id;
  // The fallback is where the record should sit if it cannot be found more directly: the insert
  // position in a natural view, otherwise the cursor.
  std::size_t fallback = state_ == TDataSetState::dsInsert && viewIsNatural_ ? insertAt_ : pos_;
  if (state_ == TDataSetState::dsEdit) {
    id = editId_;
    // Each logged edit saves the previous row and change entry, while changes_ records the
    // original row only on the first edit. Example: two edits of one record leave two log entries
    // but orig stays the row from before the first.
    if (LogChanges) {
      auto it = changes_.find(id);
      LogEntry e{id,
                 TUpdateKind::ukModify,
                 RowOf(id),
                 it != changes_.end(),
                 it != changes_.end() ? it->second : Change{kNone, TUpdateStatus::usUnmodified},
                 0};
      log_.push_back(e);
      if (it == changes_.end()) changes_[id] = Change{RowOf(id), TUpdateStatus::usModified};
    }
    // The id now maps to the edit copy; the previous row stays in the table for the log and the
    // delta.
    SetRowOf(id, editRow_);
  } else {
    // NewId keeps the identity mapping when the new row number equals the next id. Example: 10
    // loaded rows, an insert appends row 10 and gets id 10.
    id = NewId(editRow_);
    // insertAt_ is clamped because the natural list may have shrunk since the insert began.
    insertAt_ = std::min(insertAt_, natural_.size());
    natural_.insert(natural_.begin() + static_cast<std::ptrdiff_t>(insertAt_), id);
    if (LogChanges) {
      changes_[id] = Change{kNone, TUpdateStatus::usInserted};
      // The natural position is saved so undoing a later delete of this record can put it back.
      log_.push_back(LogEntry{id, TUpdateKind::ukInsert, kNone, false,
                              Change{kNone, TUpdateStatus::usUnmodified},
                              static_cast<std::uint32_t>(insertAt_)});
    }
  }
  editRow_ = editId_ = kNone;
  modified_ = false;
  // Observers hear of the new state once the posted record has its place, so they read consistent values.
  state_ = TDataSetState::dsBrowse;
  PositionAfterChange(id, fallback);
  Notify(Event::StateChanged);
  Notify(Event::DataSetChanged);
  DoAfterPost();
}

void TClientDataSet::InternalCancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  // The edit row is removed only while it is still the table's last row; otherwise it stays
  // unreferenced until Compact leaves it behind.
  if (editRow_ != kNone && editRow_ + 1 == table_->RowCount()) table_->PopBack();
  editRow_ = editId_ = kNone;
  modified_ = false;
  // No Cancel hooks run here; Cancel wraps this with them.
  SetState(TDataSetState::dsBrowse);
  SetCursor(pos_);
  Notify(Event::DataSetChanged);
}

void TClientDataSet::Cancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  DoBeforeCancel();
  InternalCancel();
  DoAfterCancel();
}

void TClientDataSet::Delete() {
  CheckActive();
  // Deleting an unposted insert cancels it, with the Cancel hooks instead of the Delete hooks.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (state_ == TDataSetState::dsEdit) InternalCancel();
  if (IsEmpty()) throw Error("Cannot perform this operation on an empty dataset");
  DoBeforeDelete();
  DoBeforeScroll();
  std::uint32_t id = CurrentId();
  // np is the record's position in natural order, which equals the cursor only when the view is
  // natural.
  auto np =
      viewIsNatural_
          ? pos_
          : static_cast<std::size_t>(std::find(natural_.begin(), natural_.end(), id) - natural_.begin());
  if (LogChanges) {
    auto it = changes_.find(id);
    bool had = it != changes_.end();
    Change prev = had ? it->second : Change{kNone, TUpdateStatus::usUnmodified};
    log_.push_back(LogEntry{id, TUpdateKind::ukDelete, RowOf(id), had, prev, static_cast<std::uint32_t>(np)});
    // A record that already had a change entry keeps its first original row, so the delta deletes
    // the record as it was loaded.
    changes_[id] = Change{had ? prev.orig : RowOf(id), TUpdateStatus::usDeleted};
  } else {
    // Without logging, the record is unmapped at once and cannot be undone.
    changes_.erase(id);
    SetRowOf(id, kNone);
  }
  if (np < natural_.size()) natural_.erase(natural_.begin() + static_cast<std::ptrdiff_t>(np));
  // A sorted or filtered view is updated in place rather than rebuilt, so the other records keep
  // their order.
  if (!viewIsNatural_) {
    auto it = std::find(view_.begin(), view_.end(), id);
    if (it != view_.end()) view_.erase(it);
  }
  SetCursor(pos_);
  bof_ = eof_ = View().empty();
  Notify(Event::DataSetChanged);
  DoAfterDelete();
  DoAfterScroll();
}

void TClientDataSet::AppendRecord(const std::vector<Variant>& values) {
  // Values go to fields_ by position; fewer values than fields leave the rest as the insert set
  // them.
  if (values.size() > fields_.size()) throw Error("More values than fields");
  Append();
  try {
    for (std::size_t i = 0; i < values.size(); ++i) fields_[i]->SetValue(values[i]);
    Post();
  } catch (...) {
    // If Post has not completed, the insert is discarded before the error is rethrown.
    if (state_ == TDataSetState::dsInsert) InternalCancel();
    throw;
  }
}

}  // namespace sw
