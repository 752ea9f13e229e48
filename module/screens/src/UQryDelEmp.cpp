/*
 * Lists inactive employees (class 2001) and purges the current one on the server, together with
 * its inactive users and their login positions. The shared purge helpers build the action, apply
 * the inactive filter at show and tie the action to the delete right and a current row.
 * actDelEmpExecute confirms, checks the id and sends PurgeStatements in one transaction. It takes
 * the row out of the list only when the final employee delete changed exactly one row.
 */
#include "sw/screens/UQryDelEmp.h"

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

TfrmQryDelEmp::TfrmQryDelEmp(TApplication* owner) : TfrmBaseAAC(owner) {
  setObjectName("frmQryDelEmp");
  setWindowTitle(ui::ToQ(ScreenCaption("TfrmQryDelEmp")));
  purge::PrepareForm(*this);
  actDelEmp = &purge::CreatePurgeAction(*this, "actDelEmp", "永久删除员工", "彻底删除员工", N1,
                                        [this] { actDelEmpExecute(); });
}

void TfrmQryDelEmp::FormShow() {
  // The class and the inactive filter must be in place before the base show runs its search; the
  // action becomes visible only afterwards.
  purge::ShowSettings(*this, 2001);
  TfrmBaseAAC::FormShow();
  actDelEmp->setVisible(true);
}

void TfrmQryDelEmp::AfterActionStatus() {
  TfrmBaseAAC::AfterActionStatus();
  actDelEmp->setEnabled(purge::MayPurge(*this));
}

std::string TfrmQryDelEmp::PurgeStatements(const std::string& empId) {
  const std::string inactive =
      " and exists (select 1 from tUsrEmployee where EmpId = " + empId + " and IsActive='0')";
  // Order matters: the positions' subquery reads the users that the second statement deletes, and
  // the first two check the employee row that the third deletes. For id 17 the last statement is
  // "Delete From tUsrEmployee Where EmpId = 17 and IsActive='0'".
  return "Delete From tUsrLoginPos Where UserID in (select UserId from tUsrUser where EmpId = " + empId +
         " and IsActive='0')" + inactive + ";" + "Delete From tUsrUser Where EmpId = " + empId +
         " and IsActive='0'" + inactive + ";" + "Delete From tUsrEmployee Where EmpId = " + empId +
         " and IsActive='0'";
}

void TfrmQryDelEmp::actDelEmpExecute() {
  // The same check as the enabled state, repeated so that a run without a current row or delete
  // right stops before any field is read.
  if (!purge::MayPurge(*this)) return;
  TSysMasterDetail& m = *MasterEntity();
  const std::string id = m.FieldByName("EmpId").AsString();
  const std::string code = m.FieldByName("EmpCode").AsString();
  const std::string name = m.FieldByName("EmpName").AsString();
  if (!UApp().Confirm(Format("您确认要彻底删除此员工(%s-%s)吗？", {Variant(code), Variant(name)}))) return;
  // Checked after the confirmation; a non-numeric id never reaches the statement text.
  if (!purge::IsIdNumber(id)) {
    UApp().ShowError("删除失败！");
    return;
  }
  // The users and the employee go in one transaction: a refusal removes neither.
  std::int64_t removed = -1;
  if (purge::Run(PurgeStatements(id), removed) != 1) {
    UApp().ShowError("删除员工对应的用户信息失败！");
    return;
  }
  // Nothing removed: someone else purged or took back the employee meanwhile; the row stays.
  if (removed != 1) {
    UApp().ShowError("删除失败！");
    return;
  }
  purge::RemoveCurrent(*this);
  WriteOperationLog(ui::FromQ(windowTitle()), Format("彻底删除员工(%s-%s)", {Variant(code), Variant(name)}));
  UApp().ShowInfo("删除成功！");
}

}  // namespace sw
