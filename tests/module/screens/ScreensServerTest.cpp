// The screens against a real application server with the demo data: the operation analysis reads its users
// once and searches the statistics of the chosen one; the link list opened by the data forms' product and
// stock commands keeps a column layout of its own per class; the purge screens remove a user with its login
// positions and keep every row they could not remove (the host scripts show the purges that succeed).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "sw/forms/UBaseA.h"
#include "sw/grid/GridKit.h"
#include "sw/screens/ULogQuery.h"
#include "sw/screens/UQryDelEmp.h"
#include "sw/screens/UQryDelUser.h"
#include "sw/screens/UQueryLinkInfo.h"
#include "sw/screens/UUserLogPos.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw {
namespace {

using apptest::AppServerTest;
namespace fs = std::filesystem;

class ScreensServerTest : public AppServerTest {
 protected:
  void SetUp() override {
    test::QtApp();
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    SetGridKitLibraryFile(SW_GRIDKIT_LIBRARY);
    RegisterQueryLinkInfo();
    AppServerTest::SetUp();
  }
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppServerTest::TearDown();
    UnregisterQueryLinkInfo();
    SetGridKitLibraryFile("");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // The analysis screen of function 200202, shown (its show reads the users).
  static QPointer<TfrmLogQuery> OpenLogQuery() {
    auto* form = new TfrmLogQuery;  // freed by its close
    form->SetFunCode("200202");
    form->show();
    QApplication::processEvents();
    return form;
  }
  static std::vector<std::string> Items(const QComboBox& combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo.count(); ++i) out.push_back(ui::FromQ(combo.itemText(i)));
    return out;
  }
  QTemporaryDir config;
};

TEST_P(ScreensServerTest, AnalysisListsTheUsersOnceAndSearchesTheChosenOnesStatistics) {
  QPointer<TfrmLogQuery> form = OpenLogQuery();
  ASSERT_FALSE(form->ClosedDuringShow());
  EXPECT_EQ(Items(*form->cbUser),
            (std::vector<std::string>{"<全部>", "admin-系统管理员", "lisi-李四", "shop-0102-二号门店收银员",
                                      "temp01-临时用户", "wangwu-王五", "zhangsan-张三"}));
  EXPECT_EQ(form->cbUser->currentIndex(), 0);
  EXPECT_EQ(form->QryType->currentIndex(), 0);
  const struct {
    const char* item;
    std::vector<std::string> userCodes;  // the statistics rows found, by user code
  } cases[] = {
      {"<全部>", {"admin", "lisi", "lisi", "shop-0102", "zhangsan"}},
      {"zhangsan-张三", {"zhangsan"}},
      {"lisi-李四", {"lisi", "lisi"}},
      // the code is cut at its first "-": "shop" has no statistics
      {"shop-0102-二号门店收银员", {}},
  };
  for (const auto& c : cases) {
    form->cbUser->setCurrentText(ui::ToQ(c.item));
    form->actRefreshExecute();
    EXPECT_EQ(apptest::Column(*form->MasterEntity(), "UserCode"), c.userCodes) << c.item;
  }
  EXPECT_EQ(form->OperateStat(), msQuery);
  // Nothing selected (an empty list): all users.
  form->cbUser->setCurrentIndex(-1);
  form->actRefreshExecute();
  EXPECT_EQ(form->cbUser->currentIndex(), 0);
  EXPECT_EQ(form->MasterEntity()->RecordCount(), 5);
  for (const char* name : {"actAdd", "actEdit", "actDelete", "actSave", "actCancel"})
    EXPECT_FALSE(form->Action(name).isEnabled() || form->Action(name).isVisible()) << name;

  // A user added while the screen is open appears only in a screen opened after it.
  ServerExecute(
      "INSERT INTO tUsrUser (UserId, UserCode, UserName, OrgCode, IsActive) VALUES (7, 'newbie', '新用户', "
      "'01', '1')");
  EXPECT_EQ(form->cbUser->count(), 7);
  form->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  QPointer<TfrmLogQuery> again = OpenLogQuery();
  EXPECT_EQ(Items(*again->cbUser).at(3), "newbie-新用户");
  again->close();
}

TEST_P(ScreensServerTest, TheLimitedUserCannotOpenTheAnalysis) {
  Login("zhangsan", "1234", "127.0.0.1");
  auto* form = new TfrmLogQuery;  // freed by its close
  form->SetFunCode("200202");
  QPointer<TfrmLogQuery> alive = form;
  std::size_t users = 99;
  QObject::connect(form, &QObject::destroyed, [&] { users = 0; });
  form->show();
  // No right to function 200202: the screen closed during its show without reading the users.
  EXPECT_TRUE(form->ClosedDuringShow());
  EXPECT_EQ(form->cbUser->count(), 0);
  EXPECT_EQ(form->UserEntity, nullptr);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(users, 0u);
}

// One positions screen at a time: a second call while it is open shows the same one, for the new user; it is
// forgotten when it closes. A new position gets the user's id.
TEST_P(ScreensServerTest, OnePositionsScreenForgottenAtItsClose) {
  ui::ScriptedModalDriver driver;
  std::vector<TfrmUserLogPos*> shown;
  std::vector<std::vector<std::string>> positions;
  std::string newUserId;
  const auto note = [&](QWidget& window) {
    auto* form = qobject_cast<TfrmUserLogPos*>(&window);
    if (form == nullptr) return 0;
    if (!form->isVisible()) form->show();
    QApplication::processEvents();
    shown.push_back(form);
    positions.push_back(apptest::Column(*form->MasterEntity(), "LoginPos"));
    return 1;
  };
  driver.Push([&](QWidget& window) {
    note(window);
    EXPECT_EQ(OpenLogPos(), shown.back());
    ShowLogPos("3");  // while it is open
    auto* form = shown.back();
    form->Action("actAdd").Execute();
    newUserId = form->MasterEntity()->FieldByName("UserID").AsString();
    form->MasterEntity()->Cancel();
    form->close();
    return 0;
  });
  driver.Push(note);
  ShowLogPos("2");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_EQ(positions[0], (std::vector<std::string>{"127.0.0.1", "POS-0101-01"}));
  EXPECT_EQ(positions[1], (std::vector<std::string>{"POS-0102-01", "POS-0102-02"}));
  EXPECT_EQ(newUserId, "3");
  EXPECT_EQ(OpenLogPos(), nullptr);
}

// A data form over the products; its product and stock commands open the link list.
class ProductScreen : public TfrmBaseA {
 public:
  ProductScreen() {
    SetFunCode("200201");
    IsRight = false;
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    grid = new TDBGridEh(body, "dgrdMaster");
    grid->SetDataSource(DSMaster);
    layout->addWidget(grid);
    setCentralWidget(body);
  }
  void FormShow() override {
    if (MasterEntity() == nullptr) SetTableMasterID(8001);
    TfrmBaseA::FormShow();
  }
  TDBGridEh* grid;
};

// What the link list showed.
struct LinkSeen {
  std::string caption;
  std::vector<std::string> rows;  // the key column of every row
  std::vector<std::string> visibleFields;
};

std::vector<std::string> VisibleFields(TDBGridEh& grid) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < grid.ColumnCount(); ++i)
    if (grid.Column(i).Visible) out.push_back(grid.Column(i).FieldName);
  return out;
}

TEST_P(ScreensServerTest, ProductAndStockListsKeepTheirOwnLayoutPerClass) {
  ui::ScriptedModalDriver driver;
  std::vector<LinkSeen> seen;
  // Shows the link list, notes what it shows, hides the column `hide` (if any) and closes with "关闭(&C)".
  const auto look = [&](const std::string& keyField, const std::string& hide) {
    driver.Push([&seen, keyField, hide](QWidget& window) {
      auto* form = qobject_cast<TfrmQueryLinkInfo*>(&window);
      if (form == nullptr) return 0;
      form->show();
      QApplication::processEvents();
      LinkSeen s;
      s.caption = ui::FromQ(form->windowTitle());
      s.rows = apptest::Column(*form->MasterEntity(), keyField);
      s.visibleFields = VisibleFields(*form->dgrdSelect);
      seen.push_back(s);
      if (TColumnEh* c = form->dgrdSelect->ColumnByFieldName(hide)) {
        c->Visible = false;
        form->dgrdSelect->ColumnsChanged();
      }
      form->btnCancel->click();
      return form->ModalResult();
    });
  };
  ProductScreen form;
  form.show();
  ASSERT_TRUE(form.MasterEntity()->SearchWhere("", "", 1, 0));
  form.MasterEntity()->First();  // P0001, PluId 1
  // The commands act on the focused product grid, which has the focus back after each list.
  const auto command = [&form](const char* name) {
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    form.grid->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form.grid->hasFocus());
    form.Action(name).Execute();
  };
  look("PluCode", "BarCode");
  command("ActSelPluInfo");
  look("OrgCode", "StockAmt");
  command("ActSelKcInfo");
  look("PluCode", "");
  command("ActSelPluInfo");
  look("OrgCode", "");
  command("ActSelKcInfo");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(sink.Boxes().empty());
  EXPECT_EQ(seen[0].caption, "查询商品基础资料");
  EXPECT_EQ(seen[0].rows, std::vector<std::string>{"P0001"});
  EXPECT_EQ(seen[1].caption, "查询商品库存信息");
  EXPECT_EQ(seen[1].rows, std::vector<std::string>{"0101"});
  // Each class got its own layout back: the column hidden in one list stays shown in the other.
  const auto has = [](const std::vector<std::string>& v, const char* f) {
    return std::find(v.begin(), v.end(), f) != v.end();
  };
  EXPECT_TRUE(has(seen[0].visibleFields, "BarCode"));
  EXPECT_FALSE(has(seen[2].visibleFields, "BarCode"));
  EXPECT_TRUE(has(seen[1].visibleFields, "StockAmt"));
  EXPECT_FALSE(has(seen[3].visibleFields, "StockAmt"));
  EXPECT_TRUE(has(seen[3].visibleFields, "StockQty"));
  const fs::path layouts = fs::path(config.path().toStdString()) / "staffwatch" / "grid-layouts";
  EXPECT_TRUE(fs::exists(layouts / "frmQueryLinkInfodgrdSelect8001@admin.json"));
  EXPECT_TRUE(fs::exists(layouts / "frmQueryLinkInfodgrdSelect18062@admin.json"));
}

// A purge screen of the deleted users (function 200204) or employees (200205), shown and refreshed as admin
// with the duty that puts every organisation in scope.
template <class Screen>
QPointer<Screen> OpenPurgeScreen(const char* funCode) {
  SetStringByName("DutyCode", "9999");
  auto* form = new Screen;  // freed by its close
  form->SetFunCode(funCode);
  form->show();
  QApplication::processEvents();
  form->actRefreshExecute();
  return form;
}

// Purges the row whose `keyField` is `key`, answering Yes; the text of the last box shown.
template <class Screen>
std::string Purge(Screen& form, RecordingMessageSink& sink, const char* keyField, const char* key,
                  void (Screen::*purge)()) {
  if (!form.MasterEntity()->Locate(keyField, Variant(std::string(key)))) return "<row not listed>";
  sink.Clear();
  sink.AnswerYes();
  (form.*purge)();
  return sink.Boxes().empty() ? "<no box>" : sink.Boxes().back().text;
}

TEST_P(ScreensServerTest, APurgedUserTakesItsLoginPositionsAlong) {
  ServerExecute(
      "INSERT INTO tUsrLoginPos (UserID, LoginPos, Remark, IsConfirm) VALUES (5, 'POS-0101-09', '临时', "
      "'1'), (4, 'POS-0101-08', '理货', '1')");
  QPointer<TfrmQryDelUser> form = OpenPurgeScreen<TfrmQryDelUser>("200204");
  ASSERT_EQ(apptest::Column(*form->MasterEntity(), "UserCode"),
            (std::vector<std::string>{"temp01", "wangwu"}));
  EXPECT_EQ(Purge(*form, sink, "UserCode", "temp01", &TfrmQryDelUser::actDelUserExecute), "删除成功！");
  EXPECT_EQ(apptest::Column(*form->MasterEntity(), "UserCode"), std::vector<std::string>{"wangwu"});
  EXPECT_EQ(ServerColumn("SELECT UserCode FROM tUsrUser WHERE UserId = 5"), std::vector<std::string>{});
  // Only the purged user's positions went.
  EXPECT_EQ(ServerColumn("SELECT LoginPos FROM tUsrLoginPos WHERE UserID IN (4, 5) ORDER BY LoginPos"),
            std::vector<std::string>{"POS-0101-08"});
  EXPECT_EQ(ServerColumn("SELECT COUNT(*) FROM tUsrLoginPos"), std::vector<std::string>{"7"});
  EXPECT_EQ(ServerColumn("SELECT Message FROM tSysOprLog WHERE Message LIKE '彻底删除%'"),
            std::vector<std::string>{"彻底删除用户(temp01-临时用户)"});
  form->close();
}

// What another session did between the refresh and the purge, and what the purge then says. Each time the
// row stays listed, the database keeps it and no purge is logged.
TEST_P(ScreensServerTest, APurgeThatCannotRemoveTheRowKeepsIt) {
  // On PostgreSQL the trigger's function is run by the client statements' role, which needs no right for it.
  const std::string keepUsers = OnPostgres() ? "CREATE FUNCTION sw_keep_users() RETURNS trigger AS $$ BEGIN "
                                               "RAISE EXCEPTION 'users are kept'; END "
                                               "$$ LANGUAGE plpgsql; CREATE TRIGGER sw_keep_users BEFORE "
                                               "DELETE ON tUsrUser FOR EACH ROW EXECUTE "
                                               "FUNCTION sw_keep_users();"
                                             : "CREATE TRIGGER sw_keep_users BEFORE DELETE ON tUsrUser BEGIN "
                                               "SELECT RAISE(ABORT, 'users are kept'); "
                                               "END;";
  const std::string dropTrigger = OnPostgres() ? "DROP TRIGGER sw_keep_users ON tUsrUser; DROP FUNCTION "
                                                 "sw_keep_users();"
                                               : "DROP TRIGGER sw_keep_users;";
  const struct {
    const char* what;
    bool employee;       // the employees' screen (E004 with its user wangwu), else the users' (temp01)
    std::string change;  // run on the server after the refresh
    std::string undo;    // run after the case
    const char* box;
  } cases[] = {
      {"user taken back", false, "UPDATE tUsrUser SET IsActive = '1' WHERE UserId = 5",
       "UPDATE tUsrUser SET IsActive = '0' WHERE UserId = 5", "删除失败！"},
      {"employee taken back", true, "UPDATE tUsrEmployee SET IsActive = '1' WHERE EmpId = 4",
       "UPDATE tUsrEmployee SET IsActive = '0' WHERE EmpId = 4", "删除失败！"},
      {"employee's user cannot be removed", true, keepUsers, dropTrigger, "删除员工对应的用户信息失败！"},
      {"user purged by another", false, "DELETE FROM tUsrUser WHERE UserId = 5", "", "删除失败！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto users = ServerColumn("SELECT UserCode FROM tUsrUser ORDER BY UserId");
    std::string box;
    std::vector<std::string> listed;
    if (c.employee) {
      QPointer<TfrmQryDelEmp> form = OpenPurgeScreen<TfrmQryDelEmp>("200205");
      ServerScript(c.change);
      box = Purge(*form, sink, "EmpCode", "E004", &TfrmQryDelEmp::actDelEmpExecute);
      listed = apptest::Column(*form->MasterEntity(), "EmpCode");
      form->close();
      // Neither the employee nor any user went.
      EXPECT_EQ(ServerColumn("SELECT EmpCode FROM tUsrEmployee WHERE EmpId = 4"),
                std::vector<std::string>{"E004"});
      EXPECT_EQ(ServerColumn("SELECT UserCode FROM tUsrUser ORDER BY UserId"), users);
      EXPECT_EQ(listed, std::vector<std::string>{"E004"});
    } else {
      QPointer<TfrmQryDelUser> form = OpenPurgeScreen<TfrmQryDelUser>("200204");
      ServerScript(c.change);
      box = Purge(*form, sink, "UserCode", "temp01", &TfrmQryDelUser::actDelUserExecute);
      listed = apptest::Column(*form->MasterEntity(), "UserCode");
      form->close();
      EXPECT_EQ(listed, (std::vector<std::string>{"temp01", "wangwu"}));
    }
    EXPECT_EQ(box, c.box);
    EXPECT_EQ(ServerColumn("SELECT COUNT(*) FROM tSysOprLog WHERE Message LIKE '彻底删除%'"),
              std::vector<std::string>{"0"});
    if (!c.undo.empty()) ServerScript(c.undo);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ScreensServerTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw
