/*
 * Exposes a grid's column definitions and its data source's records as a flat Qt table model, with
 * one row per record and one column per grid column. Each cell read finds the column's field by
 * name and reads it inside an AtRecord guard for that row, so readers never move the data source.
 * Writes go the other way: setData moves the data source to the row, puts the dataset into edit
 * and sets the field's text. Columns with key and pick lists show pick entries for stored keys,
 * and checkbox columns map stored values to check states. Callers use Reload and RecordChanged to
 * tell views about changes.
 */
#include "sw/ui/DBGridModel.h"

#include <QBrush>

#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {

// Field reads go to record `recNo` while this lives; the cursor, hooks and observers are left alone.
class AtRecord {
 public:
  // The guard is scoped, so the end call runs in the destructor even when a field read throws;
  // copying is deleted so that end never runs twice for one begin.
  AtRecord(TClientDataSet& ds, int recNo) : ds_(ds) { ds_.BeginDisplayRecord(recNo); }
  ~AtRecord() { ds_.EndDisplayRecord(); }
  AtRecord(const AtRecord&) = delete;
  AtRecord& operator=(const AtRecord&) = delete;

 private:
  TClientDataSet& ds_;
};

// The text a cell shows for a display text: a pick list with stored keys shows the entry of the stored value.
std::string ShownText(const TColumnEh& col, std::string text) {
  // Keys and entries pair up by position, as far as the shorter list goes, and the first match
  // wins. For example, keys {"A","B"} with entries {"Active","Blocked"} turn "B" into "Blocked",
  // while "C" is returned unchanged.
  if (!col.KeyList.empty() && !col.PickList.empty()) {
    for (std::size_t i = 0; i < col.KeyList.size() && i < col.PickList.size(); ++i)
      if (col.KeyList[i] == text) return col.PickList[i];
  }
  return text;
}

bool IsChecked(const TColumnEh& col, const std::string& value) {
  // With a key list, only its first key counts as checked. Without one, "1" or a SameText match of
  // "true" counts as checked.
  return !col.KeyList.empty() ? value == col.KeyList[0] : (value == "1" || SameText(value, "true"));
}

}  // namespace

TDBGridModel::TDBGridModel(TDBGridEh& grid) : grid_(grid) {}

int TDBGridModel::RecordCount() const {
  TDBDataSource* src = grid_.DataSource();
  // With no data source the model reports zero rows, which also makes every row index fail the
  // range checks below.
  return src != nullptr ? src->RecordCount() : 0;
}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RecordCount();
}

int TDBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.ColumnCount());
}

std::string TDBGridModel::CellText(int row, int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= grid_.ColumnCount())
    throw Error("Grid column " + IntToStr(column) + " does not exist");
  if (row < 0 || row >= RecordCount()) throw Error("Grid row " + IntToStr(row) + " does not exist");
  const TColumnEh& col = grid_.Column(static_cast<std::size_t>(column));
  TField* field = grid_.DataSource()->FindField(col.FieldName);
  if (field == nullptr) return {};
  // Records are numbered from 1 here, so model row 0 reads record 1.
  AtRecord at(field->DataSet(), row + 1);
  return ShownText(col, field->DisplayText());
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  // Out-of-range indexes give an empty variant instead of an error, because views may ask for
  // stale indexes after the data changes.
  if (!index.isValid() || index.row() >= RecordCount() ||
      static_cast<std::size_t>(index.column()) >= grid_.ColumnCount())
    return {};
  const TColumnEh& col = grid_.Column(static_cast<std::size_t>(index.column()));
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole: {
      TField* field = grid_.DataSource()->FindField(col.FieldName);
      if (field == nullptr) return {};
      AtRecord at(field->DataSet(), index.row() + 1);
      // Checkbox columns answer only the check-state role, and other columns answer only display
      // and edit.
      if (col.Checkboxes) {
        if (role != Qt::CheckStateRole) return {};
        return IsChecked(col, field->AsString()) ? Qt::Checked : Qt::Unchecked;
      }
      if (role == Qt::CheckStateRole) return {};
      // The editor gets the raw text rather than the pick-list entry, so an edit round-trip stores
      // a key and not its caption.
      if (role == Qt::EditRole) return ui::ToQ(field->Text());
      return ui::ToQ(ShownText(col, field->DisplayText()));
    }
    case Qt::TextAlignmentRole:
      return static_cast<int>(col.Alignment);
    case Qt::BackgroundRole:
      return col.Color.isValid() ? QVariant(QBrush(col.Color)) : QVariant();
    default:
      return {};
  }
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || IsReadOnly(index.column())) return false;
  const TColumnEh& col = grid_.Column(static_cast<std::size_t>(index.column()));
  TField* field = grid_.DataSource()->FindField(col.FieldName);
  if (field == nullptr) return false;
  TClientDataSet& ds = field->DataSet();
  try {
    // Editing applies to the current record, so the data source moves to the edited row first. If
    // the move fails, the exception is reported and nothing is written.
    if (index.row() != grid_.DataSource()->RecNo()) grid_.DataSource()->MoveTo(index.row());
  } catch (...) {
    TApplication::HandleException();
    return false;
  }
  std::string text;
  if (role == Qt::CheckStateRole && col.Checkboxes) {
    const bool checked = value.toInt() == Qt::Checked;
    // With two or more keys, checked writes the first key and unchecked writes the second.
    // Otherwise the values "1" and "0" are written.
    text = col.KeyList.size() >= 2 ? col.KeyList[checked ? 0 : 1] : std::string(checked ? "1" : "0");
  } else if (role == Qt::EditRole) {
    text = ui::FromQ(value.toString());
  } else {
    return false;
  }
  try {
    // Edit is entered only from browse. A dataset already in edit or insert keeps its state, so
    // pending changes are not disturbed.
    if (ds.State() == TDataSetState::dsBrowse) ds.Edit();
    field->SetText(text);
  } catch (...) {
    TApplication::HandleException();
    return false;
  }
  // Only the edited cell is reported as changed.
  emit dataChanged(index, index);
  return true;
}

bool TDBGridModel::IsReadOnly(int column) const {
  // Read-only applies when the whole grid, the column, the missing data source, the missing field
  // or the field itself says so.
  if (grid_.Options().ReadOnly || column < 0 || static_cast<std::size_t>(column) >= grid_.ColumnCount())
    return true;
  const TColumnEh& col = grid_.Column(static_cast<std::size_t>(column));
  if (col.ReadOnly || grid_.DataSource() == nullptr) return true;
  TField* field = grid_.DataSource()->FindField(col.FieldName);
  return field == nullptr || field->ReadOnly();
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const bool readOnly = IsReadOnly(index.column());
  // A writable checkbox column becomes checkable rather than editable, so no text editor opens on
  // it.
  if (grid_.Column(static_cast<std::size_t>(index.column())).Checkboxes) {
    if (!readOnly) f |= Qt::ItemIsUserCheckable;
  } else if (!readOnly) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 ||
      static_cast<std::size_t>(section) >= grid_.ColumnCount())
    return QAbstractTableModel::headerData(section, orientation, role);
  const TColumnEh& col = grid_.Column(static_cast<std::size_t>(section));
  if (role == Qt::DisplayRole) return ui::ToQ(col.Title.Caption);
  // The custom role lets callers learn which field a header belongs to.
  if (role == kFieldNameRole) return ui::ToQ(col.FieldName);
  return {};
}

std::optional<double> TDBGridModel::ColumnSum(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= grid_.ColumnCount() || grid_.DataSource() == nullptr)
    return std::nullopt;
  TField* field = grid_.DataSource()->FindField(grid_.Column(static_cast<std::size_t>(column)).FieldName);
  if (field == nullptr || !IsNumericFieldType(field->DataType())) return std::nullopt;
  // Null values are skipped and an empty dataset sums to 0. For example, the values 2, null and
  // 3.5 sum to 5.5. Non-numeric or missing fields give no value at all.
  double sum = 0;
  const int n = RecordCount();
  for (int r = 1; r <= n; ++r) {
    AtRecord at(field->DataSet(), r);
    if (!field->IsNull()) sum += field->AsFloat();
  }
  return sum;
}

void TDBGridModel::Reload() {
  // An empty begin/end reset pair makes attached views re-query the row count, column count and
  // all cells.
  beginResetModel();
  endResetModel();
}

void TDBGridModel::RecordChanged(int row) {
  // Without columns, index(row, -1) would be invalid, so the call returns early.
  if (row < 0 || row >= rowCount() || columnCount() == 0) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

}  // namespace sw
