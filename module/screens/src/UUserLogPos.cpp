#include "sw/screens/UUserLogPos.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "sw/common/CommonUnits.h"
#include "sw/common/UApp.h"
#include "sw/data/sysBaseBL.h"
#include "sw/dialogs/NkDBEdit.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {

// The one open positions screen; cleared by Qt when the screen is freed at its close.
QPointer<TfrmUserLogPos>& OpenScreen() {
  static QPointer<TfrmUserLogPos> screen;
  return screen;
}

// The positions of one user.
std::string PositionsWhere(const std::string& userId) {
  return "UserID =" + userId;
}

bool IsUserNumber(const std::string& id) {
  return !id.empty() && id.size() <= 18 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TNkDBEdit* PlaceEditor(QWidget& parent, const char* name, const char* field, int y, int width) {
  auto* edit = new TNkDBEdit(&parent, name);  // owned by the edit page
  edit->LabelAuto = true;
  edit->LabelLocation = NkLeft;
  edit->LabelPosition = 80;
  edit->Link().SetFieldName(field);
  edit->setGeometry(96, y, width, 21);
  return edit;
}

}  // namespace

TfrmUserLogPos::TfrmUserLogPos(TApplication* owner) : TfrmBaseAAA(owner) {
  setObjectName("frmUserLogPos");
  setWindowTitle(kLogPosCaption);
  NkDBEdit1 = PlaceEditor(*GBEdit, "NkDBEdit1", "LoginPos", 16, 209);
  NkDBEdit2 = PlaceEditor(*GBEdit, "NkDBEdit2", "Remark", 48, 361);
  for (TNkDBEdit* edit : {NkDBEdit1, NkDBEdit2}) edit->Link().SetDataSource(DSMaster);
  // The hand-placed editors keep the page at their size (the scroll box does not stretch it).
  GBEdit->resize(480, 88);
}

TfrmUserLogPos::~TfrmUserLogPos() = default;

void TfrmUserLogPos::FormShow() {
  SetTableMasterID(2006);
  AutoRank = false;
  IsRight = false;
  ExtraWhere = PositionsWhere(LogPosUserID);
  BuildGridColumns(*MasterEntity(), *dgrdsearch, false);
  TfrmBaseAAA::FormShow();
  if (ClosedDuringShow()) return;
  if (!LogPosUserID.empty()) actRefreshExecute();
}

void TfrmUserLogPos::FormClose() {
  TfrmBaseAAA::FormClose();
}

void TfrmUserLogPos::AfterAdd() {
  TfrmBaseAAA::AfterAdd();
  MasterEntity()->FieldByName("UserID").SetText(LogPosUserID);
}

TfrmUserLogPos* OpenLogPos() {
  return OpenScreen().data();
}

void ShowLogPos(const std::string& userId) {
  // The id goes into the screen's condition unquoted: only a saved user's number may.
  if (!IsUserNumber(userId)) {
    UApp().ShowPrompt(kNoSavedUser);
    return;
  }
  QPointer<TfrmUserLogPos>& screen = OpenScreen();
  if (screen.isNull()) screen = new TfrmUserLogPos(Application());  // owned by the application object
  screen->LogPosUserID = userId;
  // An open screen shows the new user's positions at once, so that what it lists and what it adds agree.
  if (screen->isVisible()) {
    screen->ExtraWhere = PositionsWhere(userId);
    screen->actRefreshExecute();
  }
  screen->ShowModal();
}

}  // namespace sw
