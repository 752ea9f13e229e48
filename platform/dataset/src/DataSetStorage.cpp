// Storage of the client data set: record ids mapped to storage rows, and the data packets in and out.

#include "DataSetInternal.h"
#include "PacketCodec.h"
#include "sw/core/Error.h"
#include "sw/dataset/ClientDataSet.h"

namespace sw {

// ---- Record ids and storage rows ----

void TClientDataSet::MaterializeRows() {
  if (!identityRows_) return;
  // Until the first change every record sits in the storage row of its id; the map is made on demand.
  rowOf_.resize(idCount_);
  for (std::uint32_t i = 0; i < idCount_; ++i) rowOf_[i] = i;
  identityRows_ = false;
}

void TClientDataSet::SetRowOf(std::uint32_t id, std::uint32_t row) {
  MaterializeRows();
  rowOf_[id] = row;
}

std::uint32_t TClientDataSet::NewId(std::uint32_t row) {
  if (idCount_ >= kNone - 1) throw Error("Too many records");
  std::uint32_t id = idCount_;
  if (!identityRows_ || row != id) {
    MaterializeRows();
    rowOf_.push_back(row);
  }
  ++idCount_;
  return id;
}

// ---- Data packets ----

Variant TClientDataSet::GetData() const {
  CheckActive();
  std::vector<std::uint32_t> cols;
  for (std::size_t i = 0; i < table_->ColumnCount(); ++i) {
    if (table_->Defs()[i].Kind == TFieldKind::fkData) cols.push_back(static_cast<std::uint32_t>(i));
  }
  std::vector<std::uint32_t> rows;
  rows.reserve(natural_.size());
  for (std::uint32_t id : natural_) rows.push_back(RowOf(id));
  std::vector<std::uint8_t> out;
  packet::ByteWriter w(out);
  packet::WriteHeader(w, packet::kKindData, table_->Defs(), cols);
  w.VarUInt(rows.size());
  packet::EncodeColumns(w, *table_, rows, cols);
  return Variant::Bytes(std::move(out), 0);
}

void TClientDataSet::SetData(const Variant& packet) {
  PacketReader reader(packet);  // the whole packet is checked before anything changes
  auto table = reader.TakeTable();
  for (const auto& d : fieldDefs_) {
    if (d.Kind != TFieldKind::fkData && table->IndexOf(d.Name) < 0) table->AddNullColumn(d);
  }
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) InternalCancel();
  fieldDefs_ = table->Defs();
  ResetRecords(std::move(table));
  BuildFields();
  state_ = TDataSetState::dsBrowse;
  // An index or filter that does not fit the loaded fields is dropped; the data stays loaded and the error is
  // raised once the data set is consistent again.
  std::string problem = RefitIndexAndFilter();
  try {
    RebuildView(false);
  } catch (const Error& e) {
    master_.reset();
    masterKey_.reset();
    RebuildView(false);
    if (problem.empty()) problem = e.what();
  }
  bof_ = true;
  eof_ = View().empty();
  Notify(Event::StateChanged);
  Notify(Event::DataSetChanged);
  DoAfterOpen();
  DoAfterScroll();
  if (!problem.empty()) throw Error(problem);
}

std::size_t TClientDataSet::MemoryBytes() const {
  std::size_t n = sizeof(*this);
  if (table_) n += table_->MemoryBytes();
  n += (rowOf_.capacity() + natural_.capacity() + view_.capacity()) * sizeof(std::uint32_t);
  n += log_.capacity() * sizeof(LogEntry);
  n += changes_.size() * (sizeof(std::uint32_t) + sizeof(Change) + 2 * sizeof(void*));
  n += fields_.size() * sizeof(TField);
  return n;
}

}  // namespace sw
