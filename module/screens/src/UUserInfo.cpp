/*
 * Lists the users of class 2002 and opens the login positions of the current user through
 * ShowLogPos.
 */
#include "sw/screens/UUserInfo.h"

#include <QTreeView>

#include "sw/data/sysBaseBL.h"
#include "sw/screens/ScreenCaption.h"
#include "sw/screens/UUserLogPos.h"
#include "sw/ui/Actions.h"
#include "sw/ui/QtText.h"
#include "sw/ui/Splitter.h"
#include "sw/ui/ToolBar.h"

namespace sw {

TfrmUserInfo::TfrmUserInfo(TApplication* owner) : TfrmBaseAAC(owner) {
  setObjectName("frmUserInfo");
  setWindowTitle(ui::ToQ(std::string(ScreenCaption("TfrmUserInfo"))));
  // Two rows of wider buttons; the positions command comes last.
  tlbBase->SetRowCount(2);
  // Only the width changes; the toolbar's own button height is kept.
  tlbBase->SetButtonSize(55, tlbBase->ButtonHeight());
  actLogPos = new TAction(*aclBase, "actLogPos", "Operate", "登录位置");  // owned by the action list
  actLogPos->OnExecute = [this](TAction&) { actLogPosExecute(); };
  ToolButton1 = &tlbBase->AddButton("ToolButton1", actLogPos);
  Splitter1->setVisible(false);
  fcDBTreeView1->setVisible(false);
}

TfrmUserInfo::~TfrmUserInfo() = default;

void TfrmUserInfo::FormShow() {
  SetTableMasterID(2002);
  AutoRank = true;
  TfrmBaseAAC::FormShow();
}

void TfrmUserInfo::actRefreshExecute() {
  TfrmBaseAAC::actRefreshExecute();
  // Enabled only after a refresh that left rows; nothing here sets its state before the first
  // refresh.
  actLogPos->setEnabled(MasterEntity() != nullptr && MasterEntity()->Active() &&
                        MasterEntity()->RecordCount() > 0);
}

void TfrmUserInfo::actLogPosExecute() {
  TSysMasterDetail* users = MasterEntity();
  // With no current row, or no UserID field, the id stays empty, and ShowLogPos then only shows
  // the kNoSavedUser prompt instead of opening the screen.
  const TField* id =
      users != nullptr && users->Active() && !users->IsEmpty() ? users->FindField("UserID") : nullptr;
  ShowLogPos(id != nullptr ? id->AsString() : std::string());
}

}  // namespace sw
