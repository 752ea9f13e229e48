/*
 * Lists inactive users (class 2002) and purges the current one with its login positions, using the
 * shared purge helpers for the action, the inactive filter and the removal of the row. The purge
 * confirms and checks the id. It counts as a success only when the server call returns 1 and the
 * final user delete changed exactly one row.
 */
#include "sw/screens/UQryDelUser.h"

#include "sw/common/CommonUnits.h"
#include "sw/common/UApp.h"
#include "sw/core/Format.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/grid/OperationLog.h"
#include "sw/screens/ScreenCaption.h"
#include "sw/ui/Actions.h"
#include "sw/ui/QtText.h"

#include "PurgeList.h"

namespace sw {

TfrmQryDelUser::TfrmQryDelUser(TApplication* owner) : TfrmBaseAAC(owner) {
  setObjectName("frmQryDelUser");
  setWindowTitle(ui::ToQ(ScreenCaption("TfrmQryDelUser")));
  purge::PrepareForm(*this);
  actDelUser = &purge::CreatePurgeAction(*this, "actDelUser", "删除", "彻底删除用户", N1,
                                         [this] { actDelUserExecute(); });
}

void TfrmQryDelUser::FormShow() {
  // Class 2002 and the inactive filter are set before the base show searches; the action becomes
  // visible only after it.
  purge::ShowSettings(*this, 2002);
  TfrmBaseAAC::FormShow();
  actDelUser->setVisible(true);
}

void TfrmQryDelUser::AfterActionStatus() {
  TfrmBaseAAC::AfterActionStatus();
  actDelUser->setEnabled(purge::MayPurge(*this));
}

std::string TfrmQryDelUser::PurgeStatements(const std::string& userId) {
  // Positions go first because their exists check reads the user row that the second statement
  // deletes. For id 42, nothing is removed if user 42 has been made active again.
  return "Delete From tUsrLoginPos Where UserID = " + userId +
         " and exists (select 1 from tUsrUser where UserId = " + userId + " and IsActive='0');" +
         "Delete From tUsrUser Where UserId = " + userId + " and IsActive='0'";
}

void TfrmQryDelUser::actDelUserExecute() {
  if (!purge::MayPurge(*this)) return;
  TSysMasterDetail& m = *MasterEntity();
  const std::string id = m.FieldByName("UserId").AsString();
  const std::string code = m.FieldByName("UserCode").AsString();
  const std::string name = m.FieldByName("UserName").AsString();
  if (!UApp().Confirm(Format("您确认要彻底删除此用户(%s-%s)吗？", {Variant(code), Variant(name)}))) return;
  std::int64_t removed = -1;
  // An id that is not a number is never put into a statement; a user that was purged or taken back by
  // someone else meanwhile (no row removed) is a failure, and the row stays.
  if (!purge::IsIdNumber(id) || purge::Run(PurgeStatements(id), removed) != 1 || removed != 1) {
    UApp().ShowError("删除失败！");
    return;
  }
  purge::RemoveCurrent(*this);
  WriteOperationLog(ui::FromQ(windowTitle()), Format("彻底删除用户(%s-%s)", {Variant(code), Variant(name)}));
  UApp().ShowInfo("删除成功！");
}

}  // namespace sw
