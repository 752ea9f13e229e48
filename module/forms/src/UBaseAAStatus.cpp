// The query form's status line (state, record counts, current row), the print of its grids, the user's
// column restrictions while editing and the workflow status of its records.
#include <QPalette>

#include "sw/common/CommonUnits.h"
#include "sw/common/UApp.h"
#include "sw/core/DateTime.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/data/USysDict.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/dialogs/NkDBEdit.h"
#include "sw/forms/UBaseAA.h"
#include "sw/hostvars/HostVars.h"
#include "sw/server/sysPstInterface.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Colors.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PrintDBGridEh.h"
#include "sw/ui/QtText.h"
#include "sw/ui/StatusBar.h"

#include "UBaseAAList.h"

namespace sw {

// Clears panels 0 and 1 first, so they stay blank when there is no data set. Without a status data
// set it falls back to the master entity and keeps it in StatusDataSet, which ShowRowNumber
// reuses.
void TfrmBaseAA::ShowStatus() {
  StatusBar1->SetPanelText(0, "");
  StatusBar1->SetPanelText(1, "");
  if (StatusDataSet == nullptr) StatusDataSet = MasterEntity();
  if (StatusDataSet == nullptr) return;
  // Only the edit and insert states get their own words; every other state, inactive included,
  // shows the browse text.
  const TDataSetState state = StatusDataSet->State();
  StatusBar1->SetPanelText(0, state == TDataSetState::dsEdit     ? "编辑"
                              : state == TDataSetState::dsInsert ? "插入"
                                                                 : "浏览");
  if (state != TDataSetState::dsInactive) {
    const int count = StatusDataSet->RecordCount();
    // When a class entity holds fewer rows than its RecordTotal (for example 100 fetched of 2500),
    // both numbers are shown and the plain count below is skipped; otherwise a zero count adds the
    // no-matching-records text.
    const auto* entity = dynamic_cast<const TSysClassEntity*>(StatusDataSet);
    if (entity != nullptr && count < entity->RecordTotal) {
      StatusBar1->SetPanelText(
          1, "当前记录数：" + IntToStr(count) + "  总记录数：" + IntToStr(entity->RecordTotal));
      ShowRowNumber();
      return;
    }
    StatusBar1->SetPanelText(
        1, count == 0 ? std::string("记录数：0      无符合条件的记录！") : "记录数：" + IntToStr(count));
  }
  ShowRowNumber();
}

// Panel 2 is cleared first and gets the row number only while the data set is open.
void TfrmBaseAA::ShowRowNumber() {
  StatusBar1->SetPanelText(2, "");
  if (StatusDataSet == nullptr) StatusDataSet = MasterEntity();
  if (StatusDataSet != nullptr && StatusDataSet->Active())
    StatusBar1->SetPanelText(2, "当前行号：" + IntToStr(StatusDataSet->RecNo()));
}

void TfrmBaseAA::PrintGrid(TPrintDBGridEh& printer, bool print) {
  if (!TPrintDBGridEh::PrinterInstalled()) {
    UApp().ShowError(kNoPrinter);
    return;
  }
  // Declared before controlsOff, so it is destroyed after it: the grid's controls are enabled
  // again first, then the automatic search flag is restored.
  const listform::TAutoSearchOff off(IsAutoSearch);
  // Null when the grid or its source is missing; the controls guard then does nothing.
  TClientDataSet* ds = printer.DBGridEh != nullptr && printer.DBGridEh->DataSource() != nullptr
                           ? printer.DBGridEh->DataSource()->OpenDataSet()
                           : nullptr;
  // The grid stays still while it is printed; its controls follow again afterwards, also after an error.
  struct TControlsOff {
    TClientDataSet* ds;
    explicit TControlsOff(TClientDataSet* d) : ds(d) {
      if (ds != nullptr) ds->DisableControls();
    }
    ~TControlsOff() {
      if (ds != nullptr) ds->EnableControls();
    }
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;
  } controlsOff(ds);
  // The texts are cleared first so a previous print's header, footer or condition text never
  // carries over; BeforeGridText stays empty when there is no condition description.
  printer.PageHeader.CenterText.clear();
  printer.PageFooter.LeftText.clear();
  printer.PageFooter.RightText.clear();
  printer.BeforeGridText.clear();
  std::string description;
  GetConditionDescription(description);
  if (!description.empty()) printer.BeforeGridText = description;
  printer.PageHeader.CenterText = ui::FromQ(windowTitle()) + "\n";
  printer.PageFooter.LeftText = "打印人：" + GetCurUserName();
  printer.PageFooter.RightText = "打印时间：" + FormatDateTime("YYYY-MM-DD hh:nn:ss", Now());
  if (print)
    printer.Print();
  else
    printer.Preview();
}

namespace {

// The host's column restrictions of the user for one class, or null when there are none.
std::shared_ptr<TClientDataSet> ColumnRights(std::int32_t classId) {
  // The rights list is shared. Its filter is dropped first so IsEmpty sees the whole list, and the
  // class filter stays on it after return until the next call resets it.
  std::shared_ptr<TClientDataSet> rights = GetCdsList("ColRight");
  if (rights == nullptr || !rights->Active()) return nullptr;
  rights->SetFiltered(false);
  if (!rights->IsEmpty()) {
    rights->SetFilter("ClassID=" + IntToStr(classId));
    rights->SetFiltered(true);
  }
  return rights->IsEmpty() ? nullptr : rights;
}

bool Restricted(TClientDataSet& rights, const TSysPropDesc* prop) {
  // A null property is never restricted; Locate also moves the current row of the shared rights
  // list.
  return prop != nullptr && rights.Locate("PropId", Variant(prop->PropId), loCaseInsensitive);
}

TSysPropDesc* PropOf(TClientDataSet* dataSet, const std::string& fieldName) {
  auto* entity = dynamic_cast<TSysClassEntity*>(dataSet);
  return entity != nullptr ? entity->ClassDesc().FindByFieldName(fieldName) : nullptr;
}

TClientDataSet* GridDataSet(const TDBGridEh& grid) {
  return grid.DataSource() != nullptr ? grid.DataSource()->DataSet() : nullptr;
}

// Read-only columns take the grid's own background.
QColor GridColor(const TDBGridEh& grid) {
  return grid.palette().color(QPalette::Base);
}

}  // namespace

// Nothing happens in the query state or without a master entity. For the master and list entities
// it only disables and marks read-only, never re-enables, so repeated calls only tighten. Edit
// boxes count only when their inner control is still enabled and bound to that entity.
void TfrmBaseAA::ApplyColumnRights() {
  if (OperateStat() == msQuery || MasterEntity() == nullptr) return;
  for (TSysMasterDetail* entity : {MasterEntity(), ListEntity()}) {
    if (entity == nullptr) continue;
    std::shared_ptr<TClientDataSet> rights = ColumnRights(entity->ClassID());
    if (rights == nullptr) continue;
    for (TNkDBEdit* edit : findChildren<TNkDBEdit*>()) {
      auto* inner = qobject_cast<QWidget*>(edit->GetAobject());
      TDBDataSource* source = edit->Link().DataSource();
      if (inner == nullptr || !inner->isEnabled() || source == nullptr || source->DataSet() != entity)
        continue;
      if (Restricted(*rights, PropOf(entity, edit->Link().FieldName()))) inner->setEnabled(false);
    }
    for (TDBGridEh* grid : findChildren<TDBGridEh*>()) {
      if (GridDataSet(*grid) != entity || grid->Options().ReadOnly) continue;
      // ColumnsChanged runs once per grid, and only when at least one column was changed.
      bool changed = false;
      for (std::size_t i = 0; i < grid->ColumnCount(); ++i) {
        TColumnEh& column = grid->Column(i);
        if (column.ReadOnly || !Restricted(*rights, PropOf(entity, column.FieldName))) continue;
        column.Color = GridColor(*grid);
        column.ReadOnly = true;
        changed = true;
      }
      if (changed) grid->ColumnsChanged();
    }
  }
}

// A request to make a column writable is overridden when the user's rights restrict its field; the
// colour then follows the final read-only value.
void TfrmBaseAA::SetColumnReadOnly(TDBGridEh& grid, const std::string& fieldName, bool readOnly) {
  TColumnEh* column = grid.ColumnByFieldName(fieldName);
  if (column == nullptr) return;
  column->ReadOnly = readOnly;
  if (!readOnly) {
    auto* entity = dynamic_cast<TSysClassEntity*>(GridDataSet(grid));
    std::shared_ptr<TClientDataSet> rights = entity != nullptr ? ColumnRights(entity->ClassID()) : nullptr;
    if (rights != nullptr && Restricted(*rights, PropOf(entity, fieldName))) column->ReadOnly = true;
  }
  column->Color = column->ReadOnly ? GridColor(grid) : ui::FromTColor(FaceStyle.EditColor);
  grid.ColumnsChanged();
}

void TfrmBaseAA::QueryWflStatus(std::string& keyFields, std::int32_t classId, const std::string& condition) {
  Variant keys(keyFields);
  Variant data;
  Variant text;
  // A result of zero or less clears IsWFLState and leaves cdsStatus and keyFields untouched.
  if (GetWflStatus(FunCode(), classId, keys, condition, data, text) <= 0) {
    IsWFLState = false;
    return;
  }
  IsWFLState = true;
  // The key list is replaced by the server's. cdsStatus is indexed on it and follows the master's
  // current record through the same field names on both sides.
  keyFields = keys.ToString();
  cdsStatus->SetData(data);
  cdsStatus->SetIndexFieldNames(keyFields);
  cdsStatus->SetMasterSource(DSMaster->DataSet(), keyFields, keyFields);
  WflKeyFields = text.ToString();
}

void TfrmBaseAA::ApplyWflWhere(TSysClassEntity* entity) {
  // The base condition is applied first; the status is then read for every record ("1=1") with an
  // empty key list, before AfterActionStatus.
  TfrmBaseA::ApplyWflWhere(entity);
  std::string keys;
  QueryWflStatus(keys, GetTableMasterID(), "1=1");
  AfterActionStatus();
}

}  // namespace sw
