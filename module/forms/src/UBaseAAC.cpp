// The read-only list form: the tree and splitter at the left edge, the condition line above the result
// grid, and the search with its condition.
#include "sw/forms/UBaseAAC.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "sw/common/CommonUnits.h"
#include "sw/common/InteInfo.h"
#include "sw/common/UApp.h"
#include "sw/core/MessageSink.h"
#include "sw/grid/GridKit.h"
#include "sw/session/NkRight.h"
#include "sw/session/SessionValues.h"
#include "sw/ui/Actions.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/PopupMenu.h"
#include "sw/ui/PrintDBGridEh.h"
#include "sw/ui/QtText.h"
#include "sw/ui/Splitter.h"
#include "sw/ui/ToolBar.h"

#include "UBaseAAList.h"

namespace sw {

// Lays out a row of the tree, the splitter and Panel1, which takes all spare width. Panel1 stacks
// the condition group box over the result grid, which takes all spare height. The tree starts 97
// pixels wide.
TfrmBaseAAC::TfrmBaseAAC(TApplication* owner) : TfrmBaseAA(owner) {
  setObjectName("frmBaseAAC");
  resize(784, 540);
  auto* body = new QWidget(this);  // the form's central widget
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  fcDBTreeView1 = new QTreeView(body);
  fcDBTreeView1->setObjectName("fcDBTreeView1");
  fcDBTreeView1->setFixedWidth(97);
  fcDBTreeView1->setIndentation(19);
  fcDBTreeView1->setFrameShape(QFrame::Box);
  Splitter1 = new TSplitter(body, "Splitter1");
  Splitter1->SetControl(fcDBTreeView1);
  Panel1 = new QWidget(body);
  Panel1->setObjectName("Panel1");
  auto* column = new QVBoxLayout(Panel1);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  GBwhere = new QGroupBox(Panel1);
  GBwhere->setObjectName("GBwhere");
  GBwhere->setMinimumHeight(39);
  // At construction the form is 784 wide, so the box starts 680 wide; FormShow later widens it to
  // Panel1 before the condition panel is built.
  GBwhere->resize(width() - 104, 39);
  const listform::TSearchLine line = listform::CreateSearchLine(*GBwhere);
  lbsearch = line.Label;
  Cmbsearch = line.Combo;
  SpeedButton1 = line.Button;
  Edtsearch = line.Edit;
  dgrdsearch = listform::CreateResultGrid(*this, *Panel1);
  column->addWidget(GBwhere);
  column->addWidget(dgrdsearch, 1);
  row->addWidget(fcDBTreeView1);
  row->addWidget(Splitter1);
  row->addWidget(Panel1, 1);
  setCentralWidget(body);

  // The print component is tied to the result grid with margins of 2 on each side; the footer and
  // header fonts are set by pixel size, 19 and 16.
  PDBGMain = new TPrintDBGridEh(this, "PDBGMain");
  PDBGMain->DBGridEh = dgrdsearch;
  PDBGMain->PageMargins = QMarginsF(2, 2, 2, 2);
  QFont footer("新宋体");
  footer.setPixelSize(19);
  PDBGMain->PageFooter.Font = footer;
  QFont header("MS Sans Serif");
  header.setPixelSize(16);
  PDBGMain->PageHeader.Font = header;

  // Records are never added, edited or deleted here.
  for (const char* name : {"actAdd", "actEdit", "actDelete", "actSave", "actCancel"})
    Action(name).setVisible(false);
  // The toolbar button tbtnBAdd is hidden too, when the toolbar has it.
  if (TToolButton* separator = tlbBase->FindButton("tbtnBAdd")) separator->SetShown(false);
  Action("actCopy").setCheckable(false);

  connect(Cmbsearch, &QComboBox::currentIndexChanged, this, [this] { CmbsearchChange(); });
  // Exceptions from the condition dialog are handed to the application here so they do not leave
  // the Qt slot.
  connect(SpeedButton1, &QToolButton::clicked, this, [this] {
    try {
      SpeedButton1Click();
    } catch (...) {
      TApplication::HandleException();
    }
  });
  // The copy item is cut from actCopy but keeps its caption, so its click runs MenuItem2Click
  // while actCopy itself stays disabled by PopDbgridPopup.
  if (TMenuItem* copy = PopDbgrid->FindItem("MenuItem2")) {
    copy->SetAction(nullptr);
    copy->SetCaption(Action("actCopy").Caption());
    connect(copy, &QAction::triggered, this, [this] { MenuItem2Click(); });
  }
  connect(PopDbgrid, &TPopupMenu::Popup, this, [this] { PopDbgridPopup(); });
}

TfrmBaseAAC::~TfrmBaseAAC() = default;

void TfrmBaseAAC::LoadCaptions() {
  TfrmBaseAA::LoadCaptions();
  lbsearch->setText(ui::ToQ(InteInfo().Query));
  // The list of search fields is emptied each time the captions load.
  SearchFieldList.clear();
}

void TfrmBaseAAC::FormShow() {
  TfrmBaseAA::FormShow();
  // A form closed during the base show goes no further.
  if (ClosedDuringShow()) return;
  WhereIsSQL = true;
  PrnSelectDBGridEh = dgrdsearch;
  // Without AutoRank, the hand-placed labelled edits get real editors. With it, the condition
  // panel and grid columns are built from the master class, which needs a class id of at least
  // zero and a master entity; otherwise only a message is shown.
  if (!AutoRank) {
    BindFormEditors();
  } else if (GetTableMasterID() < 0 || MasterEntity() == nullptr) {
    CurrentMessageSink().ShowMessage(kNoTableMasterID);
  } else {
    GBwhere->resize(Panel1->width(), GBwhere->height());
    BuildConditionPanel(*MasterEntity(), *GBwhere);
    BuildGridColumns(*MasterEntity(), *dgrdsearch, false);
    // The search follows the user's query right like the refresh of every other screen.
    Action("actRefresh").setEnabled(HasRight(&TNkRight::IsQuery));
  }
  listform::LoadConditionItems(*this, *Cmbsearch);
  // A linked condition is chosen in the combo box and searched at once at the end of the show;
  // without one, the grid waits for the user's refresh.
  if (!LinkWhere.empty()) {
    SelectLinkCondition(kLinkCondition, *Cmbsearch, *Edtsearch);
    WhereIsSQL = true;
  }
  // The column layout is loaded under the same key that FormClose saves it under.
  LoadColumns(*dgrdsearch, listform::LayoutKey(*this, *dgrdsearch), GetCurUserCode());
  listform::RefreshDetails(MasterEntity());
  Action("actColumn").setEnabled(true);
  if (!LinkWhere.empty()) actRefreshExecute();
}

void TfrmBaseAAC::actRefreshExecute() {
  {
    // The wait cursor and the remembered key live only in this block, so the cursor is restored
    // before the base refresh updates the status line.
    const listform::TWaitCursor wait;
    std::string where;
    // A false result ends the whole refresh, the base refresh included.
    if (!listform::SearchWhere(*this, *Edtsearch, WhereIsSQL, where)) return;
    // The current key is taken before the search replaces the records, so the same record can be
    // made current again afterwards.
    const listform::TRememberedKey key = listform::RememberKey(MasterEntity());
    if (MasterEntity() != nullptr) {
      MasterEntity()->SearchFields(SearchFieldList, where, PassText, SearchQueryKind, 1);
      listform::RefreshDetails(MasterEntity());
    }
    try {
      listform::Relocate(MasterEntity(), key);
    } catch (const std::exception&) {
      // A failed relocation leaves the first record current.
    }
  }
  TfrmBaseAA::actRefreshExecute();
}

void TfrmBaseAAC::CmbsearchChange() {
  listform::ChooseCondition(*this, *Cmbsearch, *Edtsearch, WhereIsSQL, TempWhere);
}

void TfrmBaseAAC::SpeedButton1Click() {
  listform::RunConditionDialog(*this, *Cmbsearch, *Edtsearch, WhereIsSQL, TempWhere);
}

void TfrmBaseAAC::AfterActionStatus() {
  TfrmBaseAA::AfterActionStatus();
  // Record changes are forced off after the base has set the action states, whatever it decided.
  for (const char* name : {"actEdit", "actAdd", "actDelete"}) Action(name).setEnabled(false);
  // Without a class there is nothing to search.
  if (MasterEntity() == nullptr) Action("actRefresh").setEnabled(false);
}

void TfrmBaseAAC::PopDbgridPopup() {
  // actCopy stays disabled; whether the copy item can be used is decided on the menu item itself.
  Action("actCopy").setEnabled(false);
  listform::EnableCopyItem(*PopDbgrid);
}

void TfrmBaseAAC::MenuItem2Click() {
  listform::CopySelectedField(*PopDbgrid, Action("actCopy"));
}

void TfrmBaseAAC::actPreviewExecute() {
  TfrmBaseAA::actPreviewExecute();
  // Preview passes true and print passes false to PrintDefault, while the menu handlers below pass
  // true for print and false for preview to PrintGrid.
  PrintDefault(true);
}

void TfrmBaseAAC::actPrintExecute() {
  TfrmBaseAA::actPrintExecute();
  PrintDefault(false);
}

void TfrmBaseAAC::PrintMenuClick(QObject* sender) {
  TfrmBaseAA::PrintMenuClick(sender);
  PrintGrid(*PDBGMain, true);
}

void TfrmBaseAAC::PreviewMenuClick(QObject* sender) {
  TfrmBaseAA::PreviewMenuClick(sender);
  PrintGrid(*PDBGMain, false);
}

void TfrmBaseAAC::FormClose() {
  // The layout is saved before the query form's close tells the host, which may free the form then.
  SaveColumns(*dgrdsearch, listform::LayoutKey(*this, *dgrdsearch), GetCurUserCode());
  TfrmBaseAA::FormClose();
}

}  // namespace sw
