// The look-up dialog against a real application server with the demo data, driven as a modal dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "sw/dialogs/UEditButProp.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/StatusBar.h"

namespace sw {
namespace {

using apptest::AppServerTest;

class EditButPropTest : public AppServerTest {
 protected:
  void SetUp() override {
    test::QtApp();
    AppServerTest::SetUp();
  }
  // The stock class's description (its look-up properties).
  TSysPropDesc& StockProp(int n) {
    if (!stock_) {
      stock_ = std::make_unique<TSysClassEntity>(18062);
      stock_->Init(0);
    }
    return *stock_->ClassDesc().Prop(n);
  }
  // Runs the dialog with `play` acting as the user once it is shown; returns what the dialog showed.
  struct Seen {
    std::int32_t lookupClass = 0;
    std::vector<std::string> items;
    std::string title;
    std::string count;
  };
  Seen Drive(const std::function<void(TFrmEditButProp&)>& play,
             const std::function<void(TFrmEditButProp&)>& open) {
    ui::ScriptedModalDriver driver;
    Seen seen;
    driver.Push([&](QWidget& w) {
      auto& d = static_cast<TFrmEditButProp&>(w);
      d.show();
      seen.lookupClass = d.LookupClass;
      seen.title = d.windowTitle().toStdString();
      for (int i = 0; i < d.Cmbxm->count(); ++i) seen.items.push_back(d.Cmbxm->itemText(i).toStdString());
      if (d.isVisible()) play(d);
      seen.count = d.StatusBar->PanelText(1);
      return 0;
    });
    QPointer<TFrmEditButProp> dialog = new TFrmEditButProp();
    open(*dialog);
    delete dialog.data();
    return seen;
  }
  std::unique_ptr<TSysClassEntity> stock_;
};

TEST_P(EditButPropTest, OpenedForPropertiesOfKindTwoAndFour) {
  struct Case {
    int prop;  // of class 18062
    int kind;
    int row;  // chosen after listing all
    const char* result;
  };
  const Case cases[] = {
      {2, 2, 2, "P0002"},  // PluId: class 8001 (RefId), its property 2 (RefMode)
      {3, 4, 1, "1"},      // PluCode: class of the controlling property 2 = 8001; RefMode 0 names the last
                           // property (IsActive), as property numbers outside the class do
  };
  for (const Case& c : cases) {
    std::string result = "old", second = "old";
    const Seen seen = Drive(
        [&](TFrmEditButProp& d) {
          d.BtbnAll->click();
          d.dgrdsearch->SetCurrentRow(c.row - 1);
          d.BtbnOk->click();
        },
        [&](TFrmEditButProp& d) { d.ShowForProp(StockProp(c.prop), "", "", c.kind, result, second); });
    EXPECT_EQ(seen.lookupClass, 8001) << c.prop;
    EXPECT_EQ(seen.title, "选择数据");
    EXPECT_EQ(seen.items, (std::vector<std::string>{"商品编码", "商品名称"}));
    EXPECT_EQ(seen.count, "3");
    EXPECT_EQ(result, c.result) << c.prop;
    EXPECT_EQ(second, "");
  }
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_P(EditButPropTest, SearchRowWithTheBaseConditionAndCancel) {
  struct Case {
    const char* where;
    const char* item;
    const char* op;
    const char* value;
    const char* count;
  };
  const Case cases[] = {
      {"", "商品名称", "包含", "面", "1"},
      {"PluCode<>'P0002'", "商品名称", "包含", "面", "0"},
      {"PluCode<>'P0002'", "商品名称", "包含", "", "2"},  // an empty value: the base condition alone
      {"", "商品编码", ">=", "P0002", "2"},
      {"", "商品名称", "=", "O'Neil", "0"},  // a quote stays inside the value
  };
  for (const Case& c : cases) {
    std::string result = "old", second;
    const Seen seen = Drive(
        [&](TFrmEditButProp& d) {
          d.Cmbxm->setEditText(QString::fromUtf8(c.item));
          d.Cmbfh->setCurrentText(QString::fromUtf8(c.op));
          d.EdtValue->setText(QString::fromUtf8(c.value));
          d.Btbnsearch->click();
          if (d.LookupEntity->RecordCount() > 0) d.dgrdsearch->SetCurrentRow(0);  // a chosen record ...
          d.BtbnCancel->click();
        },
        [&](TFrmEditButProp& d) { d.ShowForLookup(8001, 2, c.where, "", 2, second, result); });
    EXPECT_EQ(seen.count, c.count) << c.where << " " << c.value;
    EXPECT_EQ(result, "") << "... is dropped by Cancel";
  }
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_P(EditButPropTest, LookupByNumbersColumnFilterAndContainsOnText) {
  std::string result, second = "old";
  const Seen seen = Drive(
      [&](TFrmEditButProp& d) {
        d.Cmbxm->setEditText("售价");  // a number
        d.Cmbfh->setCurrentText("包含");
        EXPECT_EQ(d.Cmbfh->currentText().toStdString(), "=");
        d.BtbnAll->click();
        d.BtbnOk->click();
      },
      [&](TFrmEditButProp& d) { d.ShowForLookup(8001, 3, "", "PluName", 2, second, result); });
  EXPECT_EQ(seen.items, std::vector<std::string>{"商品名称"});
  EXPECT_EQ(result, "矿泉水 550ml");  // the first by PluCode, property 3
  EXPECT_EQ(second, "");
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "只有字符型字段允许使用包含！");
  EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Prompt);
}

// A kind-4 property whose controlling property does not exist: the dialog says so and closes.
TEST_P(EditButPropTest, MissingControllingPropertyIsReported) {
  TSysPropDesc& prop = StockProp(3);
  prop.RefId = 99;
  std::string result = "old", second = "old";
  bool played = false;
  Drive([&](TFrmEditButProp&) { played = true; },
        [&](TFrmEditButProp& d) { d.ShowForProp(prop, "", "", 4, result, second); });
  EXPECT_FALSE(played);
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "属性[商品编码]的控制属性99不存在，无法选择数据。");
  EXPECT_EQ(result, "");
}

INSTANTIATE_TEST_SUITE_P(Backends, EditButPropTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw
