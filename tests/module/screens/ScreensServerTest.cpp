// The screens against a real application server with the demo data: the operation analysis reads its users
// once and searches the statistics of the chosen one; the link list opened by the data forms' product and
// stock commands keeps a column layout of its own per class.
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

INSTANTIATE_TEST_SUITE_P(Backends, ScreensServerTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw
