// The query form against a real application server with the demo data: the condition panel and the grid
// columns of every demo class, the sum footer with the users' column restrictions, the saved conditions and
// the organisation scope searched by a real entity.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "sw/data/USysDict.h"
#include "sw/dialogs/NkDBEdit.h"
#include "sw/dialogs/UEditButProp.h"
#include "sw/forms/UBaseAA.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBEdits.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/StatusBar.h"

namespace sw {
namespace {

using apptest::AppServerTest;

// A list screen in small: a condition group box above a grid of the master class.
class QueryScreen : public TfrmBaseAA {
 public:
  explicit QueryScreen(std::int32_t classId) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    conditions = new QGroupBox(body);
    conditions->setObjectName("gbxCondition");
    conditions->setMinimumHeight(60);
    grid = new TDBGridEh(body, "dgrdsearch");
    grid->SetDataSource(DSMaster);
    layout->addWidget(conditions);
    layout->addWidget(grid, 1);
    setCentralWidget(body);
    resize(686, 357);
    SetTableMasterID(classId);
    conditions->resize(666, 60);
  }
  QGroupBox* conditions;
  TDBGridEh* grid;
};

class QueryFormServerTest : public AppServerTest {
 protected:
  void SetUp() override {
    test::QtApp();
    AppServerTest::SetUp();
  }
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppServerTest::TearDown();
  }
  static std::string ShotDir() {
    const std::string dir = std::string(SW_BIN_DIR) + "/../test-output";
    QDir().mkpath(QString::fromStdString(dir));
    return dir;
  }
};

TEST_P(QueryFormServerTest, PanelAndColumnsOfEveryDemoClass) {
  for (std::int32_t classId : {2001, 2002, 2006, 2007, 2216, 8001, 18062}) {
    QueryScreen form(classId);
    ASSERT_NE(form.MasterEntity(), nullptr);
    form.BuildConditionPanel(*form.MasterEntity(), *form.conditions);
    form.BuildGridColumns(*form.MasterEntity(), *form.grid, true);
    EXPECT_TRUE(sink.Boxes().empty())
        << classId << ": " << (sink.Boxes().empty() ? "" : sink.Boxes()[0].text);
    EXPECT_GT(form.grid->ColumnCount(), 0u) << classId;
    // Every item has its control on the panel, inside the panel's width.
    for (const auto& item : form.ConditionItems) {
      ASSERT_NE(item->Control, nullptr) << classId << " " << item->FieldName;
      EXPECT_EQ(item->Control->parentWidget(), form.conditions);
      EXPECT_LE(item->Control->geometry().right(), form.conditions->width())
          << classId << " " << item->FieldName;
    }
    std::string where;
    form.GetGeneratedWhere(where);
    if (!where.empty()) {
      // Whatever the panel offers at first is a condition the entity can search with.
      EXPECT_TRUE(form.MasterEntity()->SearchWhere(where, "", 1, 0)) << classId << ": " << where;
    }
    if (classId == 2002 || classId == 18062) {
      // Drawn without showing: the data form's show would check the function rights of a screen.
      EXPECT_TRUE(form.grab().save(
          QString::fromStdString(ShotDir() + "/queryform-" + std::to_string(classId) + ".png")));
    }
    sink.Clear();
  }
}

// The stock class sums its quantity and amount; the STORE group (zhangsan) may not see the amount's sum.
TEST_P(QueryFormServerTest, RestrictedSumShowsAStarForTheRestrictedUserOnly) {
  struct Case {
    const char* user;
    const char* password;
    bool restricted;
  };
  for (const Case& c : {Case{"admin", "admin", false}, Case{"zhangsan", "1234", true}}) {
    Login(c.user, c.password, "127.0.0.1");
    QueryScreen form(18062);
    form.BuildGridColumns(*form.MasterEntity(), *form.grid, false);
    ASSERT_TRUE(form.MasterEntity()->SearchWhere("", "", 1, 0));
    TColumnEh* amount = form.grid->ColumnByFieldName("StockAmt");
    TColumnEh* qty = form.grid->ColumnByFieldName("StockQty");
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(qty, nullptr);
    EXPECT_EQ(amount->Footer.ValueType, TFooterValueType::fvtSum);
    EXPECT_EQ(amount->Footer.DisplayFormat, c.restricted ? "*" : "#0.00") << c.user;
    EXPECT_EQ(qty->Footer.DisplayFormat, "#0.00") << c.user;
    EXPECT_EQ(form.grid->Column(0).Footer.Value, kFooterTotal);
    form.grid->RefreshFooter();
    std::size_t amountIndex = 0;
    for (std::size_t i = 0; i < form.grid->ColumnCount(); ++i)
      if (form.grid->Column(i).FieldName == "StockAmt") amountIndex = i;
    const std::string footer = form.grid->FooterText(amountIndex);
    if (c.restricted) {
      EXPECT_EQ(footer, "*") << c.user;
    } else {
      EXPECT_NE(footer, "*");
      EXPECT_NE(footer, "");
      EXPECT_NE(footer.find('.'), std::string::npos) << footer;
    }
    EXPECT_TRUE(sink.Boxes().empty()) << c.user;
  }
}

TEST_P(QueryFormServerTest, SavedConditionsOfTheMasterClass) {
  QueryScreen form(2002);
  std::vector<std::string> list;
  form.LoadSavedConditions(list, -1);
  EXPECT_EQ(list, std::vector<std::string>{"有效用户"});
  form.LinkWhere = "UserCode='admin'";
  form.LoadSavedConditions(list, 2002);
  EXPECT_EQ(list, (std::vector<std::string>{"关联条件", "有效用户"}));
  form.LoadSavedConditions(list, 2001);
  EXPECT_EQ(list, std::vector<std::string>{"关联条件"});
}

// The scope the form builds is a condition the server's entity accepts and narrows the rows with.
TEST_P(QueryFormServerTest, OrganisationScopeSearchesWithTheEntity) {
  struct Case {
    const char* duty;
    const char* org;
  };
  for (const Case& c : {Case{"", "0101"}, Case{"1001", "01"}, Case{"9999", "01"}}) {
    SetStringByName("DutyCode", c.duty);
    QueryScreen form(2002);
    form.ScopeOrgCode = c.org;
    std::string where;
    form.GetOrgScopeWhere(form.MasterEntity(), where);
    ASSERT_FALSE(where.empty()) << c.duty;
    EXPECT_TRUE(form.MasterEntity()->SearchWhere(where, "", 1, 0)) << c.duty << ": " << where;
    EXPECT_TRUE(sink.Boxes().empty()) << c.duty << ": " << (sink.Boxes().empty() ? "" : sink.Boxes()[0].text);
    sink.Clear();
  }
}

// What the user enters on a generated panel is a condition the entity searches with.
TEST_P(QueryFormServerTest, PanelConditionsSearchWithTheEntity) {
  QueryScreen users(2002);
  users.BuildConditionPanel(*users.MasterEntity(), *users.conditions);
  auto* code = users.conditions->findChild<QLineEdit*>("cndUserCode");
  ASSERT_NE(code, nullptr);
  code->setText("zhangsan");
  std::string where;
  users.GetGeneratedWhere(where);
  EXPECT_EQ(where, "UserCode=zhangsan");
  ASSERT_TRUE(users.MasterEntity()->SearchWhere(where, "", 1, 0));
  EXPECT_EQ(apptest::Column(*users.MasterEntity(), "UserCode"), std::vector<std::string>{"zhangsan"});

  QueryScreen log(1017);
  log.BuildConditionPanel(*log.MasterEntity(), *log.conditions);
  auto* from = log.conditions->findChild<TDBDateTimeEditEh*>("cndLogTime");
  auto* to = log.conditions->findChild<TDBDateTimeEditEh*>("cndLogTimeTo");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(from->Value(), QDate::currentDate()) << "the range starts as today";
  from->SetValue(QDate(2000, 1, 1));
  log.GetGeneratedWhere(where);
  EXPECT_EQ(where, "LogTime between '2000-01-01' and '" + to->Text() + " 23:59:59'");
  log.MasterEntity()->SearchWhere(where, "", 1, 0);
  EXPECT_TRUE(sink.Boxes().empty()) << (sink.Boxes().empty() ? "" : sink.Boxes()[0].text);
}

// The generated edit panel of the users: one bound editor per listed, visible and editable property.
TEST_P(QueryFormServerTest, EditPanelOfTheUsers) {
  QueryScreen form(2002);
  QWidget panel;
  panel.resize(666, 60);
  form.BuildEditPanel(*form.MasterEntity(), panel);
  std::vector<std::string> names;
  for (QWidget* w : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->objectName().isEmpty()) names.push_back(w->objectName().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"edtUserCode", "edtUserName", "edtEmpId", "edtOrgCode",
                                             "edtUserType", "edtIsLimited", "edtIsActive", "edtRemark"}));
  auto* emp = panel.findChild<TDBEditEh*>("edtEmpId");
  ASSERT_NE(emp, nullptr);
  EXPECT_TRUE(emp->ButtonVisible());
  EXPECT_EQ(emp->Link().DataSource(), form.DSMaster);
  EXPECT_EQ(emp->Link().FieldName(), "EmpId");
  EXPECT_NE(panel.findChild<TDBComboBoxEh*>("edtOrgCode"), nullptr);
  // Required properties have bold labels.
  for (QLabel* label : panel.findChildren<QLabel*>()) {
    const std::string text = label->text().toStdString();
    EXPECT_EQ(label->font().bold(), text == "用户编码：" || text == "用户名称：") << text;
  }
  ASSERT_TRUE(form.MasterEntity()->SearchWhere("UserCode='zhangsan'", "", 1, 0));
  auto* name = panel.findChild<TDBEdit*>("edtUserName");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text().toStdString(), "张三");
}

// A search edit of kind Nkeditbut over a look-up property: an unbound edit whose button opens the look-up by
// number; the chosen value becomes its text and enters the condition.
TEST_P(QueryFormServerTest, SearchLookupEditFillsTheCondition) {
  QueryScreen form(18062);
  auto* labelled = new TNkDBEdit(form.centralWidget(), "nkPluId");
  labelled->issearch = true;
  labelled->LabelAuto = true;
  labelled->LabelPosition = 16;
  labelled->setGeometry(100, 40, 120, 21);
  labelled->Link().SetDataSource(form.DSMaster);
  labelled->Link().SetFieldName("PluId");
  form.BindFormEditors();
  EXPECT_EQ(labelled->ControlType, Nkeditbut);
  auto* edit = qobject_cast<TDBEditEh*>(labelled->GetAobject());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Tag(), 80010002);
  EXPECT_EQ(edit->Link().DataSource(), nullptr) << "a search editor stays unbound";
  EXPECT_EQ(edit->geometry(), QRect(100, 40, 120, 21));
  auto* label = form.centralWidget()->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), "商品：");
  EXPECT_EQ(label->pos(), QPoint(100, 24));
  ui::ScriptedModalDriver driver;
  std::int32_t lookupClass = 0;
  driver.Push([&](QWidget& w) {
    auto& d = static_cast<TFrmEditButProp&>(w);
    d.show();
    lookupClass = d.LookupClass;
    d.BtbnAll->click();
    d.dgrdsearch->SetCurrentRow(1);
    d.BtbnOk->click();
    return 0;
  });
  edit->ClickEditButton();
  EXPECT_EQ(lookupClass, 8001);
  EXPECT_EQ(edit->text().toStdString(), "P0002");
  std::string where;
  form.GetEditorWhere(where);
  EXPECT_EQ(where, "tSkuStock.PluId='P0002'");
  std::string description;
  labelled->LabelCaption = "商品";
  form.GetEditorDescription(description);
  EXPECT_EQ(description, "商品:P0002");
}

// A grid's look-up button does nothing while the form queries, unless grid buttons are editing.
TEST_P(QueryFormServerTest, GridLookupButtonOnlyWhileEditing) {
  QueryScreen form(2002);
  form.BuildGridColumns(*form.MasterEntity(), *form.grid, false);
  ASSERT_TRUE(form.MasterEntity()->SearchWhere("UserCode='zhangsan'", "", 1, 0));
  std::size_t empColumn = 0;
  for (std::size_t i = 0; i < form.grid->ColumnCount(); ++i)
    if (form.grid->Column(i).FieldName == "EmpId") empColumn = i;
  ASSERT_EQ(form.grid->Column(empColumn).ButtonStyle, TColumnButtonStyleEh::cbsEllipsis);
  form.grid->setCurrentIndex(form.grid->model()->index(0, static_cast<int>(empColumn)));
  ui::ScriptedModalDriver driver;
  form.GridEditButtonClick(*form.grid);
  EXPECT_TRUE(driver.Shown().empty()) << "nothing opens in the query state";
  form.GridButtonEditing = true;
  // The employee's number (property 1 of the employees) is what the look-up returns.
  form.MasterEntity()->ClassDesc().FindByFieldName("EmpId")->RefMode = 1;
  std::string chosen;
  driver.Push([&chosen](QWidget& w) {
    auto& d = static_cast<TFrmEditButProp&>(w);
    d.show();
    d.BtbnAll->click();
    d.dgrdsearch->SetCurrentRow(2);
    chosen = d.LookupEntity->FieldByName("EmpId").AsString();
    d.BtbnOk->click();
    return 0;
  });
  form.GridEditButtonClick(*form.grid);
  ASSERT_EQ(driver.Shown().size(), 1u);
  EXPECT_EQ(form.MasterEntity()->State(), TDataSetState::dsEdit);
  EXPECT_EQ(form.MasterEntity()->FieldByName("EmpId").AsString(), chosen);
  EXPECT_FALSE(chosen.empty());
  form.MasterEntity()->Cancel();
}

// The edit panel's look-up edit: its button opens the look-up of the bound property, limited by the
// property's condition (active employees only); the chosen row becomes the edit's text and the field's
// value, a cancelled look-up changes nothing.
TEST_P(QueryFormServerTest, BoundLookupEditButtonFillsTheField) {
  QueryScreen form(2002);
  QWidget panel;
  panel.resize(666, 60);
  form.BuildEditPanel(*form.MasterEntity(), panel);
  auto* emp = panel.findChild<TDBEditEh*>("edtEmpId");
  ASSERT_NE(emp, nullptr);
  ASSERT_TRUE(form.MasterEntity()->SearchWhere("UserCode='zhangsan'", "", 1, 0));
  // The employee's number (property 1 of the employees) is what the look-up returns.
  form.MasterEntity()->ClassDesc().FindByFieldName("EmpId")->RefMode = 1;
  form.MasterEntity()->Edit();
  ui::ScriptedModalDriver driver;
  std::vector<std::string> offered;
  std::string chosen;
  driver.Push([&](QWidget& w) {
    auto& d = static_cast<TFrmEditButProp&>(w);
    d.show();
    d.BtbnAll->click();
    offered = apptest::Column(*d.LookupEntity, "EmpName");
    d.dgrdsearch->SetCurrentRow(2);
    chosen = d.LookupEntity->FieldByName("EmpId").AsString();
    d.BtbnOk->click();
    return 0;
  });
  form.BoundEditButtonClick(*emp);
  ASSERT_EQ(driver.Shown().size(), 1u);
  EXPECT_THAT(offered, ::testing::UnorderedElementsAre("系统管理员", "张三", "李四"));
  EXPECT_FALSE(chosen.empty());
  EXPECT_NE(chosen, "2");
  EXPECT_EQ(emp->text().toStdString(), chosen);
  EXPECT_EQ(form.MasterEntity()->FieldByName("EmpId").AsString(), chosen);

  driver.Push([](QWidget& w) {
    auto& d = static_cast<TFrmEditButProp&>(w);
    d.show();
    d.BtbnAll->click();
    d.BtbnCancel->click();
    return 0;
  });
  form.BoundEditButtonClick(*emp);
  EXPECT_EQ(driver.Shown().size(), 2u);
  EXPECT_EQ(emp->text().toStdString(), chosen);
  EXPECT_EQ(form.MasterEntity()->FieldByName("EmpId").AsString(), chosen);
  form.MasterEntity()->Cancel();
}

// After a save the server-made value is read back without a change-log entry; changes not yet saved stay.
TEST_P(QueryFormServerTest, ServerValuesReadBackKeepUnsavedChanges) {
  QueryScreen form(2002);
  TSysMasterDetail& users = *form.MasterEntity();
  // The creation date stands for a server-made value here.
  users.ClassDesc().FindByFieldName("CreateDate")->DataType = 27;
  ASSERT_TRUE(users.SearchWhere("UserCode='zhangsan'", "", 1, 0));
  const std::string stored = users.FieldByName("CreateDate").AsString();
  users.Edit();
  users.FieldByName("CreateDate").SetAsString("2020-01-01 00:00:00");
  users.FieldByName("Remark").SetAsString("not saved yet");
  users.Post();
  const int changes = users.ChangeCount();
  ASSERT_GT(changes, 0);
  form.ReadServerValues(users, "");
  EXPECT_EQ(users.FieldByName("CreateDate").AsString(), stored);
  EXPECT_EQ(users.FieldByName("Remark").AsString(), "not saved yet");
  EXPECT_EQ(users.ChangeCount(), changes) << "the unsaved change stays in the change log";
  EXPECT_EQ(users.State(), TDataSetState::dsBrowse);
  EXPECT_TRUE(sink.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryFormServerTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw
