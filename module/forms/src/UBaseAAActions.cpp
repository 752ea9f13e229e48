// The query form's grid commands (exports, columns, filter, locate), its record actions with their hooks and
// operation log, the jump to the edit page and the close notification to the host.
#include "sw/core/Error.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/forms/UBaseAA.h"
#include "sw/grid/GridKit.h"
#include "sw/grid/OperationLog.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PageControl.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/QtText.h"

#include "UBaseAAList.h"

namespace sw {

namespace {

// The key text of the master's current record; empty without one.
std::string MasterKeyText(const TfrmBaseAA& form) {
  const TSysMasterDetail* m = form.MasterEntity();
  // An absent, closed or empty master gives the empty text, which actAddExecute tests for to drop
  // the separator from its log text.
  if (m == nullptr || !m->Active() || m->IsEmpty()) return {};
  return m->KeyText(*m);
}

}  // namespace

// Prefers the grid the popup menu was opened on. With fallback it takes the first child grid that
// uses the same popup menu, is enabled, is visible within the form and can take focus. Without
// fallback, or when no grid qualifies, the result is null.
TDBGridEh* TfrmBaseAA::ActionGrid(bool fallback) const {
  if (auto* grid = qobject_cast<TDBGridEh*>(PopDbgrid->PopupComponent())) return grid;
  if (!fallback) return nullptr;
  for (TDBGridEh* grid : findChildren<TDBGridEh*>())
    if (grid->PopupMenu() == PopDbgrid && grid->isEnabled() && grid->isVisibleTo(this) &&
        grid->focusPolicy() != Qt::NoFocus)
      return grid;
  return nullptr;
}

// Exports only the grid the popup was opened on, so the command does nothing when started
// elsewhere. The file name joins the window title, the grid's object name and the extension: title
// "Orders", grid "dgrdsearch" and ".csv" give "Ordersdgrdsearch.csv". The guard built from
// IsAutoSearch lives until the exporter returns.
void TfrmBaseAA::ExportGrid(void (*exporter)(TDBGridEh&, const std::string&), const char* extension) {
  TDBGridEh* grid = ActionGrid(false);
  if (grid == nullptr) return;
  const listform::TAutoSearchOff off(IsAutoSearch);
  exporter(*grid, ui::FromQ(windowTitle()) + ui::FromQ(grid->objectName()) + extension);
}

void TfrmBaseAA::actConvertToExcelExecute() {
  ExportGrid(&ExportExcel, ".xls");
}
void TfrmBaseAA::actConvertToTextExecute() {
  ExportGrid(&ExportText, ".txt");
}
void TfrmBaseAA::actConvertToHtmlExecute() {
  ExportGrid(&ExportHtml, ".htm");
}
void TfrmBaseAA::actConvertToCvsExecute() {
  ExportGrid(&ExportCsv, ".csv");
}
void TfrmBaseAA::actConvertToRtfExecute() {
  ExportGrid(&ExportRtf, ".rtf");
}

void TfrmBaseAA::actColumnExecute() {
  // The layout is kept per user under the form's object name joined with the grid's, unlike the
  // export file name, which uses the window title.
  if (TDBGridEh* grid = ActionGrid(true))
    ShowColumns(*grid, ui::FromQ(objectName()) + ui::FromQ(grid->objectName()), GetCurUserCode());
}

void TfrmBaseAA::actFiltExecute() {
  if (TDBGridEh* grid = ActionGrid(true)) ShowFilter(*grid);
  // The status line is refreshed even when no grid was found.
  ShowStatus();
}

void TfrmBaseAA::actFindExecute() {
  if (TDBGridEh* grid = ActionGrid(true)) ShowLocate(*grid);
}

// Shared tail of save, add, edit and delete: the data-change hook and the status line run before
// the log entry, which names the window title as its source.
void TfrmBaseAA::FinishRecordAction(const std::string& logText) {
  AfterDataChange();
  ShowStatus();
  WriteOperationLog(ui::FromQ(windowTitle()), logText);
}

void TfrmBaseAA::actSaveExecute() {
  BeforeSave();
  SaveData();
  // Server-made values are read back only for a new or edited record with a master; the empty key
  // field name lets ReadServerValues pick the first key property.
  if ((OperateStat() == msAdd || OperateStat() == msEdit) && MasterEntity() != nullptr)
    ReadServerValues(*MasterEntity(), "");
  TfrmBaseA::actSaveExecute();
  AfterSave();
  FinishRecordAction("保存数据:" + MasterKeyText(*this));
}

void TfrmBaseAA::actAddExecute() {
  BeforeAdd();
  AddData();
  TfrmBaseA::actAddExecute();
  AfterAdd();
  const std::string key = MasterKeyText(*this);
  // A record without key text is logged with the bare prefix and no colon.
  FinishRecordAction(key.empty() ? std::string("增加数据") : "增加数据:" + key);
  ApplyColumnRights();
}

void TfrmBaseAA::actEditExecute() {
  BeforeEdit();
  EditData();
  TfrmBaseA::actEditExecute();
  AfterEdit();
  FinishRecordAction("修改数据:" + MasterKeyText(*this));
  ApplyColumnRights();
}

void TfrmBaseAA::actDeleteExecute() {
  // The record is gone afterwards: its key text is taken first.
  const std::string key = MasterKeyText(*this);
  BeforeDelete();
  DeleteData();
  TfrmBaseA::actDeleteExecute();
  AfterDelete();
  FinishRecordAction("删除数据:" + key);
}

void TfrmBaseAA::actRefreshExecute() {
  TfrmBaseA::actRefreshExecute();
  ShowStatus();
}

void TfrmBaseAA::actCancelExecute() {
  TfrmBaseA::actCancelExecute();
  ShowStatus();
}

void TfrmBaseAA::JumpToEditPage(TTabSheet* sheet, bool startEdit) {
  const TSysMasterDetail* m = MasterEntity();
  // Nothing happens without a sheet, with DblClickJump off, or without a current master record.
  if (sheet == nullptr || !DblClickJump || m == nullptr || !m->Active() || m->IsEmpty()) return;
  // When editing is asked for and actEdit is visible and enabled, that action runs instead of the
  // page switch.
  if (startEdit) {
    TAction& edit = Action("actEdit");
    if (edit.isVisible() && edit.isEnabled()) {
      edit.Execute();
      return;
    }
  }
  TPageControl& pages = sheet->PageControl();
  // A page control that refuses the change keeps its page without a word.
  if (sheet->TabVisible() && pages.ActivePage() != sheet) pages.SelectPage(sheet);
}

void TfrmBaseAA::FormClose() {
  TfrmBaseA::FormClose();
  // closeNotified_ makes the host hear of the close at most once, even when FormClose runs again.
  // The base close runs first, and the host gets the form's Tag as a 32-bit integer.
  if (closeNotified_ || CloseCallback() == nullptr) return;
  closeNotified_ = true;
  CloseCallback()(static_cast<std::int32_t>(Tag()));
}

}  // namespace sw
