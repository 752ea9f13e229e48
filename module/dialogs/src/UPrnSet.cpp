/*
 * Implements a modal dialog that maintains the print formats stored for one function code and
 * drives the report manager with them. A static registration installs a runner at library load;
 * the runner creates the dialog under the calling form and calls ShowPrnSet, which puts each
 * supplied table's filter on its dataset, shows the dialog and restores the earlier filters on any
 * exit. FormShow builds a TSysMasterDetailOverlap over kPrintFormatClass, binds it through dsPrn
 * to the grid and the edit-page editors, loads the rows for PrnFunCode and records the highest
 * SerialNo for new rows. The buttons move between browsing on the search page and inserting or
 * editing on a locked edit page through SetEditMode and ShowPage, while Set, Preview and Print
 * hand the format and the tables to the report manager.
 */
#include "sw/dialogs/UPrnSet.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "sw/common/CommonUnits.h"
#include "sw/core/DateTime.h"
#include "sw/core/Text.h"
#include "sw/data/UsysBaseOverlapBl.h"
#include "sw/dialogs/UEditButProp.h"
#include "sw/grid/ReportManager.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBEdits.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PageControl.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);  // owned by the parent
  b->setObjectName(name);
  return b;
}

// Binds a data-aware editor to a field of a data source and returns the editor, so creation and
// binding fit in one expression.
template <class Editor>
Editor* Bound(Editor* editor, TDBDataSource* source, const char* field) {
  editor->Link().SetDataSource(source);
  editor->Link().SetFieldName(field);
  return editor;
}

// The data form's print setup command runs the dialog through this runner while the library is loaded.
struct RunnerRegistration {
  // Runs at library load and installs the runner; the destructor clears it at unload so the host
  // keeps no pointer into this library's code.
  RunnerRegistration() {
    SetPrnSetRunner([](TfrmBaseA& owner, const std::string& funCode, TFrmPrnSet::TPrnTables& tables) {
      QPointer<TFrmPrnSet> dialog = new TFrmPrnSet();
      // The two-argument setParent keeps the dialog's own window flags, which a plain setParent
      // would reset.
      dialog->setParent(&owner, dialog->windowFlags());  // owned by the form; frees itself when closed
      dialog->ShowPrnSet(funCode, tables);
      // If the dialog already freed itself on close, the QPointer is null and this delete does
      // nothing; otherwise the dialog is deleted here.
      delete dialog.data();
    });
  }
  ~RunnerRegistration() { SetPrnSetRunner(nullptr); }
} g_runnerRegistration;

}  // namespace

TFrmPrnSet::TFrmPrnSet(TApplication* owner) : TfrmBase(owner) {
  setObjectName("FrmPrnSet");
  setWindowTitle(QString::fromUtf8(kPrnSetCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* body = new QWidget(this);
  setCentralWidget(body);
  auto* row = new QHBoxLayout(body);

  dsPrn = new TDBDataSource(this, "dsPrn");
  PgBase = new TPageControl(body, "PgBase");
  TbsSearch = &PgBase->AddPage("TbsSearch", "查询");
  TbsEdit = &PgBase->AddPage("TbsEdit", "编辑");
  // Every page switch passes through PgBaseChanging, which can clear allow to refuse it.
  PgBase->OnChanging = [this](TPageControl&, bool& allow) { PgBaseChanging(allow); };

  dgrdEdit = new TDBGridEh(TbsSearch, "dgrdEdit");
  dgrdEdit->SetDataSource(dsPrn);
  dgrdEdit->Options().ReadOnly = true;
  dgrdEdit->Options().FooterRowCount = 1;
  dgrdEdit->ApplyOptions();
  (new QVBoxLayout(TbsSearch))->addWidget(dgrdEdit);

  GBEdit = new QGroupBox(TbsEdit);
  GBEdit->setObjectName("GBEdit");
  auto* form = new QFormLayout(GBEdit);
  const struct {
    TDBEditEh** edit;
    const char* name;
    const char* label;
    const char* field;
  } edits[] = {{&DBEditEh1, "DBEditEh1", "功能编码", "FunCode"},
               {&DBEditEh2, "DBEditEh2", "序号", "SerialNo"},
               {&DBEditEh3, "DBEditEh3", "录入人编码", "UserCode"},
               {&DBEditEh4, "DBEditEh4", "录入人姓名", "UserName"},
               {&DBEditEh5, "DBEditEh5", "名称", "PopName"}};
  for (const auto& e : edits) {
    *e.edit = Bound(new TDBEditEh(GBEdit, e.name), dsPrn, e.field);
    (*e.edit)->SetButtonVisible(false);
    (*e.edit)->setEnabled(e.edit == &DBEditEh5);
    form->addRow(QString::fromUtf8(e.label), *e.edit);
  }
  DBEditEh5->setMaxLength(20);
  auto* checks = new QHBoxLayout();
  DBCBIsEnabled = Bound(new TDBCheckBoxEh(GBEdit, "DBCBIsEnabled"), dsPrn, "IsEnabled");
  DBCBIsBill = Bound(new TDBCheckBoxEh(GBEdit, "DBCBIsBill"), dsPrn, "IsBill");
  DBCBDefValue = Bound(new TDBCheckBoxEh(GBEdit, "DBCBDefValue"), dsPrn, "DefValue");
  DBCBIsEnabled->setText(QString::fromUtf8("生效"));
  DBCBIsBill->setText(QString::fromUtf8("单据"));
  DBCBDefValue->setText(QString::fromUtf8("默认"));
  for (QWidget* c : {static_cast<QWidget*>(DBCBIsEnabled), static_cast<QWidget*>(DBCBIsBill),
                     static_cast<QWidget*>(DBCBDefValue)})
    checks->addWidget(c);
  form->addRow(checks);
  DBMemo1 = Bound(new TDBMemo(GBEdit, "DBMemo1"), dsPrn, "Remark");
  form->addRow(QString::fromUtf8("说明"), DBMemo1);
  (new QVBoxLayout(TbsEdit))->addWidget(GBEdit);
  row->addWidget(PgBase, 1);

  auto* buttons = new QVBoxLayout();
  btnAdd = NewButton(body, "btnAdd", "增加");
  btnEdit = NewButton(body, "btnEdit", "修改");
  btnDelete = NewButton(body, "btnDelete", "删除");
  btnSave = NewButton(body, "btnSave", "保存");
  btnCancel = NewButton(body, "btnCancel", "取消");
  btnPre = NewButton(body, "btnPre", "预览");
  btnPrint = NewButton(body, "btnPrint", "打印");
  btnSet = NewButton(body, "btnSet", "设置");
  btnExit = NewButton(body, "btnExit", "退出");
  for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnSave, btnCancel, btnPre, btnPrint, btnSet, btnExit})
    buttons->addWidget(b);
  buttons->addStretch();
  row->addLayout(buttons);

  auto guarded = [this](void (TFrmPrnSet::*handler)()) {
    return [this, handler] {
      try {
        (this->*handler)();
      } catch (...) {
        TApplication::HandleException();
      }
    };
  };
  connect(btnAdd, &QPushButton::clicked, this, guarded(&TFrmPrnSet::btnAddClick));
  connect(btnEdit, &QPushButton::clicked, this, guarded(&TFrmPrnSet::btnEditClick));
  connect(btnDelete, &QPushButton::clicked, this, guarded(&TFrmPrnSet::btnDeleteClick));
  connect(btnSave, &QPushButton::clicked, this, guarded(&TFrmPrnSet::btnSaveClick));
  connect(btnCancel, &QPushButton::clicked, this, guarded(&TFrmPrnSet::btnCancelClick));
  connect(btnPre, &QPushButton::clicked, this, guarded(&TFrmPrnSet::btnPreClick));
  connect(btnPrint, &QPushButton::clicked, this, guarded(&TFrmPrnSet::btnPrintClick));
  connect(btnSet, &QPushButton::clicked, this, guarded(&TFrmPrnSet::btnSetClick));
  connect(btnExit, &QPushButton::clicked, this, guarded(&TFrmPrnSet::btnExitClick));
  // The dialog cannot be resized (FormCanResize).
  resize(620, 400);
  setFixedSize(size());
}

TFrmPrnSet::~TFrmPrnSet() {
  FormDestroy();
}

// PrnFormats is reset only after dsPrn no longer points at it.
void TFrmPrnSet::FormDestroy() {
  // The grid, the editors and the data source are children of the form: let go of the entity first.
  if (dsPrn != nullptr) dsPrn->SetDataSet(nullptr);
  PrnFormats.reset();
}

void TFrmPrnSet::closeEvent(QCloseEvent* event) {
  setAttribute(Qt::WA_DeleteOnClose);  // FormClose: the dialog frees itself
  TfrmBase::closeEvent(event);
}

void TFrmPrnSet::ShowPrnSet(const std::string& funCode, TPrnTables& tables) {
  PrnFunCode = funCode;
  PrnTables = &tables;
  SavedFilters.clear();
  SavedFiltered.clear();
  // Restore is declared before any filter changes, so its destructor runs on every exit, including
  // a throw from ShowModal or from the loop below. It restores only the tables already saved, and
  // it ignores a failure on one table so the rest are still restored.
  struct Restore {
    TFrmPrnSet& self;
    ~Restore() {
      for (std::size_t i = 0; i < self.SavedFilters.size() && i < self.PrnTables->size(); ++i) {
        TClientDataSet* ds = (*self.PrnTables)[i]->DataSet;
        if (ds == nullptr) continue;
        try {
          TFilterState{self.SavedFilters[i], self.SavedFiltered[i]}.RestoreTo(*ds);
        } catch (...) {
        }
      }
    }
  } restore{*this};
  // One entry is saved per table, empty for a null dataset, so the saved lists stay index-aligned
  // with PrnTables.
  for (const auto& t : tables) {
    TClientDataSet* ds = t->DataSet;
    SavedFilters.push_back(ds != nullptr ? ds->Filter() : std::string());
    SavedFiltered.push_back(ds != nullptr && ds->Filtered());
    if (ds == nullptr) continue;
    // Each table's own Filter replaces the dataset's filter while the dialog is open.
    ds->SetFilter(t->Filter);
    ds->SetFiltered(true);
  }
  ShowModal();
}

// Loads the format rows of PrnFunCode, with the code passed through QuoteDoubled inside single
// quotes.
void TFrmPrnSet::SearchFormats() {
  PrnFormats->SearchWhere("FunCode='" + QuoteDoubled(PrnFunCode) + "' ", "", 0, 1);
}

void TFrmPrnSet::FormShow() {
  TfrmBase::FormShow();
  SerialCounter = 0;
  // The source is detached before the assignment below destroys any previous entity that dsPrn
  // still points at.
  dsPrn->SetDataSet(nullptr);
  PrnFormats = std::make_unique<TSysMasterDetailOverlap>(kPrintFormatClass);
  PrnFormats->AutoSave = true;
  PrnFormats->Init(LanguageType);
  // Every insert, including the Append in btnAddClick, fills in the defaults through
  // InsertDefaults.
  PrnFormats->AfterInsert = [this](TClientDataSet&) { InsertDefaults(); };
  dsPrn->SetDataSet(PrnFormats.get());
  BuildPrnColumns();
  SearchFormats();
  if (PrnFormats->Active()) {
    // Visits records 1 to RecordCount to find the highest SerialNo: serials 1, 3 and 2 leave 3, so
    // the next new row gets 4.
    for (int n = 1; n <= PrnFormats->RecordCount(); ++n) {
      PrnFormats->BeginDisplayRecord(n);
      SerialCounter = std::max(SerialCounter, PrnFormats->FieldByName("SerialNo").AsInteger());
      PrnFormats->EndDisplayRecord();
    }
  }
  CanChangePage = true;
  ShowPage(TbsSearch, false);
  SetEditMode(kPrnBrowsing);
}

// The grid is detached while its columns are rebuilt and reattached at the end.
void TFrmPrnSet::BuildPrnColumns() {
  dgrdEdit->SetDataSource(nullptr);
  dgrdEdit->ClearColumns();
  const TSysClassDesc& desc = PrnFormats->ClassDesc();
  const int charWidth = QFontMetrics(font()).horizontalAdvance(QLatin1Char('H'));
  for (int i = 0; i < desc.PropCount(); ++i) {
    TSysPropDesc* p = desc.PropByIndex(i);
    if (p == nullptr || p->InList == 0 || p->Visible == 0) continue;
    TColumnEh& column = dgrdEdit->AddColumn(p->FieldName, p->DispCaption());
    column.Title.TitleButton = true;
    if (p->DispWidth != 0) column.Width = p->DispWidth * charWidth;
    if (p->Editable != 0) {
      column.ReadOnly = false;
      if (FaceStyle.EditColor != 0) column.Color = QColor::fromRgb(FaceStyle.EditColor);
      // Edit kinds 1 and 3 take a pick list from the entity; kinds 2 and 4 get an ellipsis button
      // that opens the lookup dialog through EditButtonClick.
      if (p->EditKind == 1 || p->EditKind == 3) {
        PrnFormats->GetPickList(*p, column.PickList, nullptr);
      } else if (p->EditKind == 2 || p->EditKind == 4) {
        column.ButtonStyle = TColumnButtonStyleEh::cbsEllipsis;
        column.OnEditButtonClick = [this](TColumnEh&) { EditButtonClick(); };
      }
    } else {
      column.ReadOnly = true;
    }
    if (p->DataType == 22) {
      column.Checkboxes = true;
      column.KeyList = {"1", "0"};
    }
  }
  dgrdEdit->ColumnsChanged();
  dgrdEdit->SetDataSource(dsPrn);
}

void TFrmPrnSet::EditButtonClick() {
  // A current index of -1 is clamped to column 0; an index past the last column ends the call.
  const std::size_t column = static_cast<std::size_t>(std::max(0, dgrdEdit->currentIndex().column()));
  if (column >= dgrdEdit->ColumnCount()) return;
  const std::string field = dgrdEdit->Column(column).FieldName;
  TSysPropDesc* prop = PrnFormats->FindProp(field);
  if (prop == nullptr) return;
  auto* dialog = new TFrmEditButProp();  // frees itself when closed
  std::string value, second;
  dialog->ShowForProp(*prop, "", "", prop->EditKind, value, second);
  // An empty value, from Cancel or from OK with nothing to pick, leaves the record untouched.
  if (value.empty()) return;
  // A browsing record is put into edit state first so the field can be written.
  if (PrnFormats->State() == TDataSetState::dsBrowse) PrnFormats->Edit();
  PrnFormats->FieldByName(field).SetText(value);
}

// Runs after each insert; the counter rises before use, so new rows continue from the highest
// SerialNo seen in FormShow or added since.
void TFrmPrnSet::InsertDefaults() {
  ++SerialCounter;
  PrnFormats->FieldByName("UserCode").SetAsString(GetCurUserCode());
  PrnFormats->FieldByName("LrDate").SetAsDateTime(Today());
  PrnFormats->FieldByName("FunCode").SetAsString(PrnFunCode);
  PrnFormats->FieldByName("PageNo").SetAsString("0");
  PrnFormats->FieldByName("SerialNo").SetAsInteger(SerialCounter);
  PrnFormats->FieldByName("OrgCode").SetAsString("*");
  PrnFormats->FieldByName("IsEnabled").SetAsString("1");
  PrnFormats->FieldByName("PrnType").SetAsString("0");
}

// Save and Cancel are enabled only for modes numerically below kPrnBrowsing, so the inserting and
// editing modes must stay below it; Delete, Edit, Preview, Print and Set also need at least one
// record.
void TFrmPrnSet::SetEditMode(int mode) {
  EditMode = mode;
  try {
    const bool browsing = EditMode == kPrnBrowsing;
    const bool rows = PrnFormats && PrnFormats->Active() && !PrnFormats->IsEmpty();
    btnAdd->setEnabled(browsing);
    btnExit->setEnabled(browsing);
    btnSave->setEnabled(EditMode < kPrnBrowsing);
    btnCancel->setEnabled(EditMode < kPrnBrowsing);
    for (QPushButton* b : {btnDelete, btnEdit, btnPre, btnPrint, btnSet}) b->setEnabled(rows && browsing);
    dgrdEdit->Options().ReadOnly = browsing;
    dgrdEdit->ApplyOptions();
  } catch (...) {
  }
}

// A locked page keeps the user on it with the editors enabled; unlocking disables the editors
// again.
void TFrmPrnSet::ShowPage(TTabSheet* page, bool locked) {
  PgBase->SetActivePage(page);
  CanChangePage = !locked;
  GBEdit->setEnabled(locked);
}

// Append triggers InsertDefaults; the three flags set afterwards override or add to those
// defaults.
void TFrmPrnSet::btnAddClick() {
  if (!PrnFormats->Active()) SearchFormats();
  PrnFormats->Append();
  SetEditMode(kPrnInserting);
  ShowPage(TbsEdit, true);
  PrnFormats->FieldByName("IsEnabled").SetAsString("1");
  PrnFormats->FieldByName("IsBill").SetAsString("1");
  PrnFormats->FieldByName("DefValue").SetAsString("0");
}

void TFrmPrnSet::btnEditClick() {
  PrnFormats->Edit();
  SetEditMode(kPrnEditing);
  ShowPage(TbsEdit, true);
}

// Unlock runs on every exit, even a throw, so the page is freed and the editors are disabled. The
// mode returns to browsing only when DoSave succeeds, so a failed save leaves Save and Cancel
// enabled.
void TFrmPrnSet::btnSaveClick() {
  struct Unlock {
    TFrmPrnSet& self;
    ~Unlock() {
      self.CanChangePage = true;
      self.GBEdit->setEnabled(false);
    }
  } unlock{*this};
  const TDataSetState state = PrnFormats->State();
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) PrnFormats->PostWithoutCheck(false);
  if (PrnFormats->DoSave("")) SetEditMode(kPrnBrowsing);
}

void TFrmPrnSet::btnCancelClick() {
  PrnFormats->Cancel();
  SetEditMode(kPrnBrowsing);
  CanChangePage = true;
  GBEdit->setEnabled(false);
}

// The deletion is saved at once; SetEditMode then recomputes the buttons, which disables the row
// buttons if no records remain.
void TFrmPrnSet::btnDeleteClick() {
  if (!UApp().Confirm(kConfirmDeleteFormat)) return;
  PrnFormats->Delete();
  if (PrnFormats->DoSave("")) SetEditMode(kPrnBrowsing);
}

// Release frees the report handle on every exit. Tables of Kind 1 are added as plain tables, all
// others as linked tables, and null datasets are skipped.
void TFrmPrnSet::RunReport(ReportAction action) {
  TReportManagerRef report;
  GetReportManager(report);
  if (!report) return;
  const std::int32_t handle = report->LoadReport(*PrnFormats);
  struct Release {
    TReportManagerRef& report;
    std::int32_t handle;
    ~Release() { report->ReleaseReport(handle); }
  } release{report, handle};
  if (PrnTables != nullptr) {
    for (const auto& t : *PrnTables) {
      if (t->DataSet == nullptr) continue;
      if (t->Kind == 1) {
        report->AddTable(handle, *t->DataSet);
      } else {
        report->AddLinkedTable(handle, *t->DataSet);
      }
    }
  }
  switch (action) {
    case ReportAction::Design:
      report->DesignReport(handle);
      break;
    case ReportAction::Preview:
      report->PreviewReport(handle);
      break;
    case ReportAction::Print:
      report->PrintReport(handle, 1);
      break;
  }
}

void TFrmPrnSet::btnSetClick() {
  RunReport(ReportAction::Design);
}

void TFrmPrnSet::btnPreClick() {
  RunReport(ReportAction::Preview);
}

void TFrmPrnSet::btnPrintClick() {
  RunReport(ReportAction::Print);
}

void TFrmPrnSet::btnExitClick() {
  close();
}

}  // namespace sw
