// A separate process that logs in on a running application server as admin, opens the condition dialog of a
// class through the module's bridge and the real add-on, lists its saved conditions, chooses one and takes
// it, then has that condition explained and searches with it. Prints:
//   saved|NAME           one line per saved condition the dialog offers
//   taken|RESULT|TEXT    the dialog's result and text (the marker shown as "^A")
//   explained|RESULT|TEXT
//   rows|CODE,CODE,...   the UserCode of the rows the entity found (a class of users)
//   clientkit_probe LIBRARY PORT CLASS NAME
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <cstdio>
#include <string>

#include "sw/client/Login.h"
#include "sw/core/Text.h"
#include "sw/data/sysBaseBL.h"
#include "sw/grid/ClientKit.h"
#include "sw/hostvars/HostVars.h"
#include "sw/server/sysPstInterface.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace {

std::string Shown(const std::string& text) {
  return sw::ReplaceAll(text, std::string(1, '\x01'), "^A");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  QApplication app(argc, argv);
  sw::SetStringByName("AppServerIp", "127.0.0.1");
  sw::SetStringByName("AppServerPort", argv[2]);
  sw::ServerAccessUnit unit;
  unit.Init();
  const sw::client::LoginReply login = sw::client::Login(*sw::GetIcommIntf(), "admin", "admin");
  sw::SetStringByName("LoginId", login.loginId);
  sw::SetStringByName("UserId", login.userId);
  sw::SetStringByName("UserCode", login.userCode);
  sw::SetStringByName("OrgCode", login.orgCode);
  sw::SetClientKitLibraryFile(argv[1]);

  sw::TSysClassEntity entity(static_cast<std::int32_t>(sw::StrToInt64Def(argv[3], 0)));
  if (!entity.Init(0)) return 3;
  const std::string name = argv[4];
  sw::ui::ScriptedModalDriver driver;
  driver.Push([&](QWidget& window) {
    auto& dialog = static_cast<QDialog&>(window);
    auto* saved = dialog.findChild<QComboBox*>("cmbSaved");
    for (int i = 1; i < saved->count(); ++i)
      std::printf("saved|%s\n", sw::ui::FromQ(saved->itemText(i)).c_str());
    saved->setCurrentIndex(saved->findText(sw::ui::ToQ(name)));
    dialog.findChild<QPushButton*>("btnOK")->click();
    return dialog.result();
  });
  std::string text;
  int mode = kWhereDialogListMode;
  const int taken = sw::ShowFrmWhere(&entity, text, mode);
  std::printf("taken|%d|%s\n", taken, Shown(text).c_str());

  std::string condition = name;
  const int explained = sw::ExplainWhere(&entity, condition);
  std::printf("explained|%d|%s\n", explained, condition.c_str());
  std::string rows;
  if (explained >= 0 && entity.SearchWhere(condition, "", 1, 0))
    for (entity.First(); !entity.Eof(); entity.Next())
      rows += (rows.empty() ? "" : ",") + entity.FieldByName("UserCode").AsString();
  std::printf("rows|%s\n", rows.c_str());
  unit.Done();
  return 0;
}
