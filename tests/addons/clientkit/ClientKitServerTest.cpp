// The real libclientkit.so behind the module's bridge, against an application server with the demo data:
// a condition composed in the dialog, saved on the server, offered again and explained in a new process
// into a condition the entity searches with; damaged saved conditions refused with a message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "RunCommand.h"
#include "sw/core/Text.h"
#include "sw/grid/ClientKit.h"
#include "sw/hostvars/HostVars.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw::apptest {
namespace {

// Looks a control up by object name among the dialog's descendants. A missing or renamed control
// throws an error naming it, so the test fails with that name instead of dereferencing null inside
// a driver callback.
template <class W>
W& Child(QWidget& dialog, const char* name) {
  W* w = dialog.findChild<W*>(name);
  if (w == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return *w;
}

// Matches the whole item text only. If the combo does not offer the text, it throws naming both,
// rather than setting index -1 and leaving no selection.
void Pick(QWidget& dialog, const char* combo, const std::string& text) {
  auto& box = Child<QComboBox>(dialog, combo);
  const int index = box.findText(ui::ToQ(text), Qt::MatchExactly);
  if (index < 0) throw std::runtime_error(std::string(combo) + " does not offer " + text);
  box.setCurrentIndex(index);
}

void Click(QWidget& dialog, const char* button) {
  Child<QPushButton>(dialog, button).click();
}

// Keeps every entry in order, including an empty one; the saved-condition combo offers such an
// entry, which the tests expect as "".
std::vector<std::string> Items(QComboBox& box) {
  std::vector<std::string> out;
  for (int i = 0; i < box.count(); ++i) out.push_back(ui::FromQ(box.itemText(i)));
  return out;
}

// Each test runs once per backend named at the end of the file. The Qt application must exist
// before the server fixture starts. The add-on library is set before the entity is initialised,
// and TearDown sets it back to "" so later tests run without it.
class ClientKitServerTest : public AppServerTest {
 protected:
  void SetUp() override {
    test::QtApp();
    AppServerTest::SetUp();
    if (IsSkipped()) return;
    SetClientKitLibraryFile(SW_CLIENTKIT_LIBRARY);
    ASSERT_TRUE(users.Init(0));
  }
  void TearDown() override {
    SetClientKitLibraryFile("");
    AppServerTest::TearDown();
  }
  // A failed search returns a marker row, so the EXPECT_EQ output shows the failure instead of the
  // rows of an earlier search.
  std::vector<std::string> Rows(const std::string& condition) {
    if (!users.SearchWhere(condition, "", 1, 0)) return {"<search failed>"};
    return Column(users, "UserCode");
  }
  // Class 2002 is also the tableid the tests read from and write into tSysWhere.
  TSysClassEntity users{2002};
  // Each Push queues one callback for the next modal dialog; the callback fills the dialog's
  // controls and returns its result.
  ui::ScriptedModalDriver driver;
};

TEST_P(ClientKitServerTest, ComposedConditionIsSavedAndSearchesInANewProcess) {
  std::vector<std::string> values, saved;
  driver.Push([&](QWidget& dialog) {
    Pick(dialog, "cmbProperty", "有效");
    // Read before the operator is picked: choosing the 有效 property fills the value combo with 否
    // and 是.
    values = Items(Child<QComboBox>(dialog, "cmbValue"));
    Pick(dialog, "cmbOperator", "=");
    Pick(dialog, "cmbValue", "是");
    Click(dialog, "btnAdd");
    Pick(dialog, "cmbJoin", "并且");
    // btnOpen opens a bracket, so the next two clauses are grouped until btnClose; this gives the
    // "(… 或者 …)" in the expected notation.
    Click(dialog, "btnOpen");
    Pick(dialog, "cmbProperty", "用户编码");
    Pick(dialog, "cmbOperator", "包含");
    // 包含 takes free text, so the value is typed into the editable combo rather than picked.
    Child<QComboBox>(dialog, "cmbValue").setEditText("an");
    Click(dialog, "btnAdd");
    Pick(dialog, "cmbJoin", "或者");
    Pick(dialog, "cmbProperty", "所属组织");
    Pick(dialog, "cmbOperator", "=");
    Pick(dialog, "cmbValue", "0102");
    Click(dialog, "btnAdd");
    Click(dialog, "btnClose");
    // A name longer than the dictionary allows is refused; a fitting one is stored.
    Child<QLineEdit>(dialog, "edtName").setText(ui::ToQ("一二三四五六七八九十一"));
    // This name has eleven characters and is refused with the single message checked below; the
    // dialog stays usable for the second save.
    Click(dialog, "btnSave");
    Child<QLineEdit>(dialog, "edtName").setText(ui::ToQ("在职含an"));
    Click(dialog, "btnSave");
    saved = Items(Child<QComboBox>(dialog, "cmbSaved"));
    Click(dialog, "btnOK");
    return static_cast<QDialog&>(dialog).result();
  });
  std::string text;
  int mode = kWhereDialogListMode;
  EXPECT_EQ(ShowFrmWhere(&users, text, mode), 1);
  // mode comes back equal to ShowFrmWhere's result: 1 here, and 0 in the cancelled case of the
  // next test.
  EXPECT_EQ(mode, 1);
  const std::string notation = "[有效] = '是' 并且 ([用户编码] 包含 'an' 或者 [所属组织] = '0102')";
  // The \x01 marker tells the caller the text is notation; ExplainWhere treats unmarked text as
  // the name of a saved condition.
  EXPECT_EQ(text, "\x01" + notation);
  EXPECT_EQ(values, (std::vector<std::string>{"否", "是"}));
  EXPECT_THAT(saved, ::testing::UnorderedElementsAre("", "有效用户", "在职含an"));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "条件名称最多 10 个字：一二三四五六七八九十一");
  // The server row holds the notation without the marker.
  EXPECT_EQ(StoredColumn(7, "tableid=2002 and swherename='在职含an'", "swheretxt"),
            std::vector<std::string>{notation});

  // A separate process has none of this process's state, so the condition it offers and explains
  // must come from the server. The name is quoted for the shell.
  const std::string out =
      test::RunCommand(std::string("QT_QPA_PLATFORM=offscreen ") + SW_CLIENTKIT_PROBE + " " +
                       SW_CLIENTKIT_LIBRARY + " " + GetStringByName("AppServerPort") + " 2002 '在职含an'");
  std::vector<std::string> lines = Split(out, '\n');
  // The probe ends its last line with a newline, and Split leaves an empty element for it.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  EXPECT_THAT(lines, ::testing::UnorderedElementsAre(
                         "saved|有效用户", "saved|在职含an", "taken|1|^A" + notation,
                         "explained|0|IsActive = '是' and (UserCode LIKE '%an%' or OrgCode = '0102')",
                         "rows|lisi,shop-0102,zhangsan"));
}

TEST_P(ClientKitServerTest, SavedConditionsExplainAndACancelledDialogKeepsTheText) {
  // The demo's saved condition and a condition in the notation, both searched with.
  std::string text = "有效用户";
  // A plain name is looked up among the class's saved conditions and replaced by its explained
  // condition; 0 means success.
  EXPECT_EQ(ExplainWhere(&users, text), 0);
  EXPECT_EQ(text, "IsActive = '是'");
  EXPECT_EQ(Rows(text), (std::vector<std::string>{"admin", "lisi", "shop-0102", "zhangsan"}));
  // Marked notation is explained directly; 开头是 'temp' becomes a LIKE 'temp%' match.
  text = "\x01[有效] = '否' 并且 [用户编码] 开头是 'temp'";
  EXPECT_EQ(ExplainWhere(&users, text), 0);
  EXPECT_EQ(Rows(text), std::vector<std::string>{"temp01"});

  // Choosing a saved condition shows its text; cancelling gives 0 and leaves the caller's text.
  std::string shown;
  driver.Push([&](QWidget& dialog) {
    Pick(dialog, "cmbSaved", "有效用户");
    // Read after the pick: choosing a saved entry loads its notation into the editor, without the
    // marker.
    shown = ui::FromQ(Child<QPlainTextEdit>(dialog, "edtCondition").toPlainText());
    Click(dialog, "btnCancel");
    return static_cast<QDialog&>(dialog).result();
  });
  text = "kept";
  int mode = kWhereDialogListMode;
  EXPECT_EQ(ShowFrmWhere(&users, text, mode), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(shown, "[有效] = '是'");

  // Saving under a name that exists replaces that condition's text.
  driver.Push([&](QWidget& dialog) {
    Pick(dialog, "cmbSaved", "有效用户");
    Child<QPlainTextEdit>(dialog, "edtCondition").setPlainText(ui::ToQ("[有效] = '否'"));
    Click(dialog, "btnSave");
    Click(dialog, "btnOK");
    return static_cast<QDialog&>(dialog).result();
  });
  EXPECT_EQ(ShowFrmWhere(&users, text, mode), 1);
  EXPECT_EQ(text, "\x01[有效] = '否'");
  // Still one row for class 2002, so the save replaced the text instead of adding a second
  // condition under the same name.
  EXPECT_EQ(StoredColumn(7, "tableid=2002", "swheretxt"), std::vector<std::string>{"[有效] = '否'"});
  text = "有效用户";
  EXPECT_EQ(ExplainWhere(&users, text), 0);
  // The name now means 有效 = '否', so different users come back than at the start of this test.
  EXPECT_EQ(Rows(text), (std::vector<std::string>{"temp01", "wangwu"}));

  // A faulty condition is not taken: the dialog says why and stays open; removing a saved condition asks.
  std::vector<std::string> after;
  driver.Push([&](QWidget& dialog) {
    Child<QPlainTextEdit>(dialog, "edtCondition").setPlainText(ui::ToQ("[有效] = '是' 并且"));
    // OK with an incomplete condition shows a message and leaves the dialog open; its result, 0,
    // is returned at the end.
    Click(dialog, "btnOK");
    const int refused = static_cast<QDialog&>(dialog).result();
    Pick(dialog, "cmbSaved", "有效用户");
    // Sets the answer for the confirmation box that btnDelete raises, before the click.
    sink.AnswerYes();
    Click(dialog, "btnDelete");
    after = Items(Child<QComboBox>(dialog, "cmbSaved"));
    return refused;
  });
  // Drops boxes from earlier steps, so the count covers this dialog only.
  sink.Clear();
  EXPECT_EQ(ShowFrmWhere(&users, text, mode), 0);
  ASSERT_EQ(sink.Boxes().size(), 2u);
  EXPECT_EQ(sink.Boxes()[0].text, "条件在 并且 之后不完整。");
  EXPECT_EQ(sink.Boxes()[1].text, "确定要删除条件“有效用户”吗？");
  EXPECT_EQ(after, std::vector<std::string>{""});
  EXPECT_EQ(StoredColumn(7, "tableid=2002", "swherename"), std::vector<std::string>{});
}

// A damaged saved condition gives -1 and a message naming it and its fault; the caller's text stays.
TEST_P(ClientKitServerTest, DamagedSavedConditionsAreRefused) {
  struct Case {
    const char* name;
    const char* stored;  // nullptr: NULL in the table
    const char* message;
  };
  const std::vector<Case> cases = {
      {"空的", "", "保存的查询条件“空的”已损坏：条件是空的。"},
      {"没有内容", nullptr, "保存的查询条件“没有内容”已损坏：条件是空的。"},
      {"缺属性", "[姓名] = '张三'", "保存的查询条件“缺属性”已损坏：条件中的属性 [姓名] 不属于 用户。"},
      {"引号", "[用户编码] = 'abc", "保存的查询条件“引号”已损坏：条件中的引号没有结束：'abc"},
      {"括号", "([有效] = '是'", "保存的查询条件“括号”已损坏：条件中的括号不成对：缺少 )。"},
      {"数字", "[打印次数] = 'abc'", "保存的查询条件“数字”已损坏：条件中 [打印次数] 的值必须是数字：abc"},
      {"注入", "[打印次数] = 1 or 1=1", "保存的查询条件“注入”已损坏：条件中 1 的位置应当是 [属性]。"},
      {"SQL", "UserCode='admin'", "保存的查询条件“SQL”已损坏：条件中 UserCode 的位置应当是 [属性]。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The damaged text is written straight into the table, past the dialog's checks; only
    // ExplainWhere can catch it.
    ServerExecute(
        std::string("insert into tSysWhere(tableid, swherename, swheretxt, UserCode) values (2002, ") +
        QuotedStr(c.name) + ", " + (c.stored != nullptr ? QuotedStr(c.stored) : "NULL") + ", 'admin')");
    sink.Clear();
    std::string text = c.name;
    EXPECT_EQ(ExplainWhere(&users, text), -1);
    // On refusal the caller's text keeps the name; it is not half-replaced.
    EXPECT_EQ(text, c.name);
    ASSERT_EQ(sink.Boxes().size(), 1u);
    EXPECT_EQ(sink.Boxes()[0].text, c.message);
    EXPECT_EQ(sink.Boxes()[0].kind, MessageKind::Error);
  }
  // Neither a saved condition nor the notation; no entity at all.
  sink.Clear();
  std::string text = "没有这个条件";
  EXPECT_EQ(ExplainWhere(&users, text), -1);
  // A null entity gives -1 and a message from ExplainWhere and from ShowFrmWhere alike; no dialog
  // is queued for it.
  EXPECT_EQ(ExplainWhere(nullptr, text), -1);
  int mode = kWhereDialogListMode;
  EXPECT_EQ(ShowFrmWhere(nullptr, text, mode), -1);
  EXPECT_EQ(text, "没有这个条件");
  ASSERT_EQ(sink.Boxes().size(), 3u);
  EXPECT_EQ(sink.Boxes()[0].text, "查询条件无法解释：条件中 没有这个条件 的位置应当是 [属性]。");
  EXPECT_EQ(sink.Boxes()[1].text, "查询条件：没有指定实体。");
  EXPECT_EQ(sink.Boxes()[2].text, "查询条件：没有指定实体。");
}

// The string is the backend the server fixture uses for each run.
INSTANTIATE_TEST_SUITE_P(Backends, ClientKitServerTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw::apptest
