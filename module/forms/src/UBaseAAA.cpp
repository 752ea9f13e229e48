// The list and edit form: its two pages, the condition line, the search with its condition and the record
// operations that lock the pages while a record is added or edited.
#include "sw/forms/UBaseAAA.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "sw/common/CommonUnits.h"
#include "sw/common/ErrInfo.h"
#include "sw/common/InteInfo.h"
#include "sw/common/UApp.h"
#include "sw/core/Error.h"
#include "sw/grid/GridKit.h"
#include "sw/grid/OperationLog.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Actions.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PageControl.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/PrintDBGridEh.h"
#include "sw/ui/QtText.h"

#include "UBaseAAList.h"

namespace sw {

// The page control asks PagbaseChanging before switching pages, so CanChangePage decides whether
// the user may leave the current page. This is how the pages stay locked during a record
// operation.
TfrmBaseAAA::TfrmBaseAAA(TApplication* owner) : TfrmBaseAA(owner) {
  setObjectName("frmBaseAAA");
  resize(809, 581);
  Pagbase = new TPageControl(this, "Pagbase");  // the form's central widget
  Pagbase->OnChanging = [this](TPageControl&, bool& allow) { PagbaseChanging(allow); };
  setCentralWidget(Pagbase);

  TbsSearch = &Pagbase->AddPage("TbsSearch", "查询");
  auto* searchLayout = new QVBoxLayout(TbsSearch);  // owned by the page
  searchLayout->setContentsMargins(0, 0, 0, 0);
  searchLayout->setSpacing(0);
  GBSearch = new QGroupBox(TbsSearch);
  GBSearch->setObjectName("GBSearch");
  GBSearch->setMinimumHeight(37);
  // The search line takes the form's width less 8, and FormShow sets it again from the page
  // control's width.
  GBSearch->resize(width() - 8, 37);
  const listform::TSearchLine line = listform::CreateSearchLine(*GBSearch);
  lbsearch = line.Label;
  Cmbsearch = line.Combo;
  SpeedButton1 = line.Button;
  Edtsearch = line.Edit;
  dgrdsearch = listform::CreateResultGrid(*this, *TbsSearch);
  searchLayout->addWidget(GBSearch);
  // The result grid gets stretch 1, so it takes all the height the search line leaves.
  searchLayout->addWidget(dgrdsearch, 1);

  TbsEdit = &Pagbase->AddPage("TbsEdit", "编辑");
  auto* editLayout = new QVBoxLayout(TbsEdit);  // owned by the page
  editLayout->setContentsMargins(0, 0, 0, 0);
  SbBase = new QScrollArea(TbsEdit);
  SbBase->setObjectName("SbBase");
  GBEdit = new QWidget;  // owned by the scroll box
  GBEdit->setObjectName("GBEdit");
  GBEdit->setFocusPolicy(Qt::TabFocus);
  // The edit panel first fills the scroll box (widgetResizable). FormShow switches that off once
  // editors have been generated.
  GBEdit->resize(width() - 12, height() - 80);
  SbBase->setWidget(GBEdit);
  SbBase->setWidgetResizable(true);
  editLayout->addWidget(SbBase);
  // The form starts on the search page.
  Pagbase->SetActivePage(TbsSearch);

  // Printing and previewing through PrintMenuClick and PreviewMenuClick print the result grid.
  PrintDBGridEh1 = new TPrintDBGridEh(this, "PrintDBGridEh1");
  PrintDBGridEh1->DBGridEh = dgrdsearch;
  PrintDBGridEh1->PageMargins = QMarginsF(2, 2, 2, 2);
  QFont song("新宋体");
  song.setPixelSize(16);
  PrintDBGridEh1->PageHeader.Font = song;
  PrintDBGridEh1->PageFooter.Font = song;
  PrintDBGridEh1->Font = QFont("新宋体");

  connect(Cmbsearch, &QComboBox::currentIndexChanged, this, [this] { CmbsearchChange(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] {
    // A Qt slot cannot pass an exception on, so errors in the condition dialog are shown here.
    try {
      SpeedButton1Click();
    } catch (...) {
      TApplication::HandleException();
    }
  });
  connect(dgrdsearch, &QAbstractItemView::doubleClicked, this, [this] {
    try {
      dgrdsearchDblClick();
    } catch (...) {
      TApplication::HandleException();
    }
  });
  // The copy item copies the grid's selected field itself instead of running the copy action.
  if (TMenuItem* copy = PopDbgrid->FindItem("MenuItem2")) {
    // The menu item is detached from actCopy but keeps its caption, and runs MenuItem2Click
    // instead.
    copy->SetAction(nullptr);
    copy->SetCaption(Action("actCopy").Caption());
    connect(copy, &QAction::triggered, this, [this] { MenuItem2Click(); });
  }
  connect(PopDbgrid, &TPopupMenu::Popup, this, [this] { PopDbgridPopup(); });
}

TfrmBaseAAA::~TfrmBaseAAA() = default;

void TfrmBaseAAA::LoadCaptions() {
  TfrmBaseAA::LoadCaptions();
  const TInteInfo& t = InteInfo();
  TbsSearch->SetCaption(t.Query);
  lbsearch->setText(ui::ToQ(t.Query));
  TbsEdit->SetCaption(t.Edit);
}

void TfrmBaseAAA::FormShow() {
  // The editors, the condition panel and the grid columns are built before the base FormShow. The
  // base's loop over components then also gives the generated controls their input method and key
  // filter, and prepares the generated grid.
  WhereIsSQL = true;
  PrnSelectDBGridEh = dgrdsearch;
  // The generated editors set the edit panel's size; it no longer fills the scroll box.
  SbBase->setWidgetResizable(false);
  IsAutoSearch = false;
  // Without AutoRank the descendant binds its own editors. With AutoRank and a negative master
  // table ID, only a warning is shown and nothing is built; with no master entity, nothing is
  // built either.
  if (!AutoRank) {
    BindFormEditors();
  } else if (GetTableMasterID() < 0) {
    UApp().ShowWarning(ErrInfo().NoTableID);
  } else if (MasterEntity() != nullptr) {
    GBSearch->resize(Pagbase->width() - 8, GBSearch->height());
    GBEdit->resize(Pagbase->width() - 12, GBEdit->height());
    BuildEditPanel(*MasterEntity(), *GBEdit);
    BuildConditionPanel(*MasterEntity(), *GBSearch);
    BuildGridColumns(*MasterEntity(), *dgrdsearch, false);
  }
  TfrmBaseAA::FormShow();
  // A form closed during its show stops here, before any condition or layout is loaded.
  if (ClosedDuringShow()) return;
  listform::LoadConditionItems(*this, *Cmbsearch);
  // With a link condition set, the condition line is preset from it, and the search runs at the
  // end of the show.
  if (!LinkWhere.empty()) {
    SelectLinkCondition(kLinkCondition, *Cmbsearch, *Edtsearch);
    WhereIsSQL = true;
  }
  // Column layouts are kept per user under the grid's layout key. FormClose saves them under the
  // same key.
  LoadColumns(*dgrdsearch, listform::LayoutKey(*this, *dgrdsearch), GetCurUserCode());
  Action("actColumn").setEnabled(true);
  Pagbase->SetActivePage(TbsSearch);
  CanChangePage = true;
  // The edit panel stays disabled until a record operation unlocks it.
  GBEdit->setEnabled(false);
  listform::RefreshDetails(MasterEntity());
  if (!LinkWhere.empty()) actRefreshExecute();
}

void TfrmBaseAAA::actRefreshExecute() {
  const listform::TWaitCursor wait;
  std::string where;
  // When no condition can be built, the search does not run and the operate state stays as it was.
  if (!listform::SearchWhere(*this, *Edtsearch, WhereIsSQL, where)) return;
  const listform::TRememberedKey key = listform::RememberKey(MasterEntity());
  try {
    if (MasterEntity() != nullptr) {
      // A failed search is logged but not raised, so the form stays usable with its previous data.
      MasterEntity()->SearchWhere(where, PassText, SearchQueryKind, 1);
      listform::RefreshDetails(MasterEntity());
    }
  } catch (const std::exception&) {
    WriteSystemLog(ui::FromQ(windowTitle()), kSearchFailed);
  }
  try {
    // The record that was current before the search is located again when it is still in the
    // result.
    listform::Relocate(MasterEntity(), key);
  } catch (const std::exception&) {
    // The remembered record no longer fits the result: the first record stays current.
  }
  TfrmBaseAA::actRefreshExecute();
}

void TfrmBaseAAA::CmbsearchChange() {
  listform::ChooseCondition(*this, *Cmbsearch, *Edtsearch, WhereIsSQL, TempWhere);
}

void TfrmBaseAAA::SpeedButton1Click() {
  listform::RunConditionDialog(*this, *Cmbsearch, *Edtsearch, WhereIsSQL, TempWhere);
}

void TfrmBaseAAA::PagbaseChanging(bool& allowChange) {
  // CanChangePage is false from EnterEditPage until LeaveEditPage or a failed record step.
  allowChange = CanChangePage;
}

void TfrmBaseAAA::LeaveEditPage() {
  CanChangePage = true;
  GBEdit->setEnabled(false);
}

void TfrmBaseAAA::EnterEditPage() {
  Pagbase->SetActivePage(TbsEdit);
  CanChangePage = false;
  GBEdit->setEnabled(true);
}

void TfrmBaseAAA::actCancelExecute() {
  // Declining the question aborts silently, and the edit continues.
  if (!UApp().Confirm(kCancelQuestion)) throw Abort();
  if (TSysMasterDetail* m = MasterEntity(); m != nullptr && m->Active()) {
    if (m->State() == TDataSetState::dsEdit || m->State() == TDataSetState::dsInsert) m->Cancel();
    // Cancel drops the record being edited. CancelUpdates then discards the changes cached but not
    // yet saved.
    m->CancelUpdates();
  }
  LeaveEditPage();
  TfrmBaseAA::actCancelExecute();
}

namespace {

// Moves the focus to the first control of the panel that takes it.
void FocusFirstEditor(QWidget& panel) {
  // The first enabled control accepting Tab focus, in the order findChildren returns them, gets
  // the focus. Nothing happens when none does.
  for (QWidget* w : panel.findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled()) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
}

bool Editing(const TClientDataSet& ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

// The master entity of a record operation; raises when the screen has none.
TSysMasterDetail& RecordEntity(const TfrmBaseAA& form) {
  if (form.MasterEntity() == nullptr) throw Error("没有给TableID付值");
  return *form.MasterEntity();
}

}  // namespace

// Runs a step of add, copy or edit. A failure cancels the record's change, unlocks the pages, logs
// `logText` + the message, shows `failedBox` and ends the action silently; a silent abort of the step is
// reported only when `reportAbort` is set.
template <class Step>
static void RecordStep(TfrmBaseAAA& form, Step&& step, const char* logText, const std::string& failedBox,
                       bool reportAbort) {
  auto undo = [&form] {
    // Undo cancels the record being edited and unlocks the pages, the same way LeaveEditPage does.
    if (TSysMasterDetail* m = form.MasterEntity(); m != nullptr && Editing(*m)) m->Cancel();
    form.CanChangePage = true;
    form.GBEdit->setEnabled(false);
  };
  try {
    step();
  } catch (const Abort&) {
    undo();
    if (reportAbort) {
      WriteSystemLog(ui::FromQ(form.windowTitle()), logText);
      UApp().ShowError(failedBox);
    }
    // An Abort is passed on unchanged. Any other exception is logged and shown, then turned into
    // an Abort, which ends the action without a second message.
    throw;
  } catch (const std::exception& e) {
    undo();
    WriteSystemLog(ui::FromQ(form.windowTitle()), std::string(logText) + e.what());
    UApp().ShowError(failedBox);
    throw Abort();
  }
}

void TfrmBaseAAA::AddData() {
  RecordStep(
      *this,
      [this] {
        TSysMasterDetail& m = RecordEntity(*this);
        // A pending edit is dropped first. A closed entity is opened with a condition no row
        // meets, so it is active but empty and can take an appended record.
        if (m.Active() && Editing(m)) m.Cancel();
        if (!m.Active()) m.SearchWhere("1=2", "", 0, 1);
        // The pages are locked before the record is appended. If Append fails, undo unlocks them
        // again.
        EnterEditPage();
        m.Append();
        FocusFirstEditor(*GBEdit);
      },
      "增加数据失败:", ErrInfo().AddFailed, false);
}

void TfrmBaseAAA::EditData() {
  RecordStep(
      *this,
      [this] {
        TSysMasterDetail& m = RecordEntity(*this);
        EnterEditPage();
        m.Edit();
        FocusFirstEditor(*GBEdit);
      },
      "修改数据失败:", ErrInfo().EditFailed, true);
}

void TfrmBaseAAA::CopyData() {
  RecordStep(
      *this,
      [this] {
        TSysMasterDetail& m = RecordEntity(*this);
        EnterEditPage();
        // AppendCopy starts a new record from the current one. The edit page opens on it as on an
        // added record.
        m.AppendCopy();
        FocusFirstEditor(*GBEdit);
      },
      "增加数据失败:", ErrInfo().AddFailed, true);
}

void TfrmBaseAAA::DeleteData() {
  // Declining the confirmation aborts silently, before anything is deleted.
  if (!UApp().Confirm(ErrInfo().ConfirmDelete)) throw Abort();
  const std::string caption = ui::FromQ(windowTitle());
  TSysMasterDetail& m = RecordEntity(*this);
  try {
    m.Delete();
  } catch (const std::exception& e) {
    WriteSystemLog(caption, std::string("删除数据失败:") + e.what());
    UApp().ShowError(ErrInfo().DeleteFailed);
    throw Abort();
  }
  bool saved = false;
  try {
    saved = m.DoSave(FormSaveText);
  } catch (const std::exception&) {
    saved = false;  // a save that raised failed as one that said so
  }
  // A failed save after the delete is only logged, not shown. The search is then run again so the
  // grid shows what the store still holds.
  if (!saved) {
    WriteSystemLog(caption, "删除数据失败");
    actRefreshExecute();
    throw Abort();
  }
}

void TfrmBaseAAA::SaveData() {
  // A date editor takes its value over when it loses the focus.
  if (QWidget* focus = QApplication::focusWidget(); qobject_cast<QDateTimeEdit*>(focus) != nullptr)
    focus->nextInFocusChain()->setFocus(Qt::TabFocusReason);
  TSysMasterDetail& m = RecordEntity(*this);
  bool saved = false;
  try {
    saved = m.DoSave(FormSaveText);
  } catch (const std::exception&) {
    saved = false;
  }
  if (!saved) {
    // The pages stay locked for another try.
    WriteSystemLog(ui::FromQ(windowTitle()), "保存数据失败");
    throw Abort();
  }
  // The pages are unlocked only after a successful save.
  LeaveEditPage();
}

void TfrmBaseAAA::actPreviewExecute() {
  TfrmBaseAA::actPreviewExecute();
  // The base handler runs first. PrintDefault(true) then previews and PrintDefault(false) prints.
  PrintDefault(true);
}

void TfrmBaseAAA::actPrintExecute() {
  TfrmBaseAA::actPrintExecute();
  PrintDefault(false);
}

void TfrmBaseAAA::PrintMenuClick(QObject* sender) {
  TfrmBaseAA::PrintMenuClick(sender);
  // Both menu clicks print the result grid through PrintDBGridEh1, passing true for print and
  // false for preview.
  PrintGrid(*PrintDBGridEh1, true);
}

void TfrmBaseAAA::PreviewMenuClick(QObject* sender) {
  TfrmBaseAA::PreviewMenuClick(sender);
  PrintGrid(*PrintDBGridEh1, false);
}

void TfrmBaseAAA::dgrdsearchDblClick() {
  // A double click on a result row opens the edit page as DblClickEdit directs.
  JumpToEditPage(TbsEdit, DblClickEdit);
}

void TfrmBaseAAA::PopDbgridPopup() {
  listform::EnableCopyItem(*PopDbgrid);
}

void TfrmBaseAAA::MenuItem2Click() {
  listform::CopySelectedField(*PopDbgrid, Action("actCopy"));
}

void TfrmBaseAAA::FormClose() {
  // The column layout is saved before the base marks the form for deletion on close.
  SaveColumns(*dgrdsearch, listform::LayoutKey(*this, *dgrdsearch), GetCurUserCode());
  TfrmBaseAA::FormClose();
}

}  // namespace sw
