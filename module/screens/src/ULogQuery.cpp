/*
 * Shows the per-user operation statistics of class 2216 in a read-only grid, filtered by the user
 * chosen in cbUser. The constructor builds the selection bar and the grid and switches the editing
 * actions off. FormShow binds the class, builds the columns and fills cbUser from class 2002. Each
 * refresh runs the base refresh and then searches again with UserWhere's condition for the current
 * item. UserEntity lives from show to close.
 */
#include "sw/screens/ULogQuery.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ScreenGrid.h"
#include "sw/common/CommonUnits.h"
#include "sw/common/UString.h"
#include "sw/core/Text.h"
#include "sw/data/sysBaseBL.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/screens/ScreenCaption.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {
// The record actions the analysis never offers.
constexpr const char* kEditingActions[] = {"actAdd", "actEdit", "actDelete", "actSave", "actCancel"};
}  // namespace

TfrmLogQuery::TfrmLogQuery(TApplication* owner) : TfrmBaseAA(owner) {
  setObjectName("frmLogQuery");
  setWindowTitle(ui::ToQ(std::string(ScreenCaption("TfrmLogQuery"))));
  auto* body = new QWidget(this);  // the form's central widget
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel1 = new QFrame(body);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(39);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* bar = new QHBoxLayout(Panel1);
  bar->setContentsMargins(8, 4, 8, 4);
  lblGrp = new QLabel("分析类型：", Panel1);
  lblGrp->setObjectName("lblGrp");
  QryType = new QComboBox(Panel1);
  QryType->setObjectName("QryType");
  QryType->addItem(kOrgAnalysisType);
  QryType->setMinimumWidth(145);
  lblUser = new QLabel("用户：", Panel1);
  lblUser->setObjectName("lblUser");
  cbUser = new QComboBox(Panel1);
  cbUser->setObjectName("cbUser");
  cbUser->setMinimumWidth(200);
  bar->addWidget(lblGrp);
  bar->addWidget(QryType);
  bar->addSpacing(16);
  bar->addWidget(lblUser);
  bar->addWidget(cbUser);
  bar->addStretch(1);

  dgrdsearch = CreateScreenGrid(*this, *body, "dgrdsearch");
  column->addWidget(Panel1);
  column->addWidget(dgrdsearch, 1);
  setCentralWidget(body);

  QryTmp = std::make_unique<TClientDataSet>();
  for (const char* name : kEditingActions) {
    Action(name).setEnabled(false);
    Action(name).setVisible(false);
  }
}

TfrmLogQuery::~TfrmLogQuery() = default;

// Example: "U01-Sales" gives "UserCode = " followed by U01 quoted. A code that itself holds "-" is
// cut at its first "-", so only the shorter code is searched.
std::string TfrmLogQuery::UserWhere(const std::string& itemText) {
  const std::string code = UString().LeftOf(itemText, "-");
  if (code == kAllUsersItem) return "1=1";
  return "UserCode = " + QuotedStr(code);
}

void TfrmLogQuery::FormShow() {
  SetTableMasterID(2216);
  AutoRank = true;
  BuildGridColumns(*MasterEntity(), *dgrdsearch, false);
  TfrmBaseAA::FormShow();
  // The user list is read only after the base show has run to the end.
  if (ClosedDuringShow()) return;  // no right to the function: nothing more is read
  // A new entity replaces any user list left from an earlier show.
  UserEntity = std::make_unique<TSysClassEntity>(2002);
  UserEntity->Init(LanguageType);
  UserEntity->SearchWhere("", "", 0, 1);
  // Cleared first so that a second show does not list the users twice; item 0 is always the
  // all-users item.
  cbUser->clear();
  cbUser->addItem(kAllUsersItem);
  for (UserEntity->First(); !UserEntity->Eof(); UserEntity->Next())
    cbUser->addItem(ui::ToQ(UserEntity->FieldByName("UserCode").AsString() + "-" +
                            UserEntity->FieldByName("UserName").AsString()));
  cbUser->setCurrentIndex(0);
  QryType->setCurrentIndex(0);
}

void TfrmLogQuery::FormClose() {
  TfrmBaseAA::FormClose();
  UserEntity.reset();
}

void TfrmLogQuery::actRefreshExecute() {
  TfrmBaseAA::actRefreshExecute();
  // A combo left empty, as after a show that closed early, stays at index -1, and the condition
  // then falls back to all users.
  if (cbUser->currentIndex() < 0) cbUser->setCurrentIndex(0);
  const std::string where = cbUser->currentIndex() < 0 ? "1=1" : UserWhere(ui::FromQ(cbUser->currentText()));
  MasterEntity()->SearchWhere(where, "", 0, 1);
  // The counts of the status line are this search's.
  ShowStatus();
}

void TfrmLogQuery::AfterActionStatus() {
  TfrmBaseAA::AfterActionStatus();
  // The base sets every action's state anew; the editing actions are forced off again after each
  // pass, so none comes back enabled.
  for (const char* name : kEditingActions) Action(name).setEnabled(false);
}

}  // namespace sw
