// The screens without a server: the operation analysis's user condition and the link list's parts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>

#include "QtTestApp.h"
#include "sw/core/MessageSink.h"
#include "sw/screens/ULogQuery.h"
#include "sw/screens/UQueryLinkInfo.h"
#include "sw/screens/UUserLogPos.h"
#include "sw/ui/Actions.h"
#include "sw/ui/DBGridEh.h"

namespace sw {
namespace {

// Each case pairs an item of the user list with the condition UserWhere builds for it. "<全部>"
// gives "1=1". Any other item keeps only the text before its first "-" and doubles every quote in
// it, so "o'neil-奥尼尔" becomes 'o''neil' and the injected quotes of the fifth case stay inside one
// literal. An item with no dash keeps all its text, and a leading dash leaves an empty code.
TEST(LogQueryUserWhere, AllUsersOrTheCodeBeforeTheFirstDashQuoted) {
  const struct {
    const char* item;
    const char* where;
  } cases[] = {
      {"<全部>", "1=1"},
      {"zhangsan-张三", "UserCode = 'zhangsan'"},
      {"shop-0102-二号门店收银员", "UserCode = 'shop'"},
      {"o'neil-奥尼尔", "UserCode = 'o''neil'"},
      {"x' or '1'='1-名", "UserCode = 'x'' or ''1''=''1'"},
      {"nodash", "UserCode = 'nodash'"},
      {"-无编码", "UserCode = ''"},
  };
  for (const auto& c : cases) EXPECT_EQ(TfrmLogQuery::UserWhere(c.item), c.where) << c.item;
}

TEST(LogQueryForm, SelectionBarAboveAReadOnlyGridAndNoEditingActions) {
  test::QtApp();
  TfrmLogQuery form;
  EXPECT_EQ(form.objectName(), "frmLogQuery");
  EXPECT_EQ(form.windowTitle(), "用户操作分析");
  // The analysis offers a single query type, so index 0 is the only choice the server test can
  // rely on.
  ASSERT_EQ(form.QryType->count(), 1);
  EXPECT_EQ(form.QryType->itemText(0), "组织分布分析");
  EXPECT_EQ(form.Panel1->height(), 39);
  EXPECT_TRUE(form.dgrdsearch->Options().ReadOnly);
  EXPECT_EQ(form.dgrdsearch->Options().FooterRowCount, 1);
  // The editing actions must be hidden as well as disabled; greying them out alone does not pass.
  for (const char* name : {"actAdd", "actEdit", "actDelete", "actSave", "actCancel"}) {
    EXPECT_FALSE(form.Action(name).isEnabled()) << name;
    EXPECT_FALSE(form.Action(name).isVisible()) << name;
  }
}

TEST(QueryLinkInfoForm, LayoutKeyNamesTheFormTheGridAndTheClass) {
  test::QtApp();
  TfrmQueryLinkInfo form;
  EXPECT_EQ(form.windowTitle(), "相关信息查询");
  EXPECT_EQ(form.btnCancel->text(), "关闭(&C)");
  // LayoutKey follows LinkClass: the form name, the grid name and the class id joined with no
  // separator, so class 8001 gives "frmQueryLinkInfodgrdSelect8001". The server test finds the
  // saved layout file under this key with "@admin.json" appended.
  for (std::int32_t classId : {8001, 18062}) {
    form.LinkClass = classId;
    EXPECT_EQ(form.LayoutKey(), "frmQueryLinkInfodgrdSelect" + std::to_string(classId));
  }
}

// The id goes into the positions' condition unquoted: anything but a user number opens nothing.
TEST(ShowLogPos, RefusesARecordThatIsNoSavedUser) {
  test::QtApp();
  // The ids are empty, not numeric, carrying extra SQL, negative, ending in a separator and too
  // large for an integer. Each one must raise exactly one kNoSavedUser box and leave no positions
  // screen open.
  for (const char* id : {"", "abc", "2 or 1=1", "-1", "2;", "99999999999999999999"}) {
    RecordingMessageSink sink;
    // A fresh sink is installed for each id, so every assertion counts only the boxes raised by
    // that id.
    ScopedMessageSink scoped(sink);
    ShowLogPos(id);
    ASSERT_EQ(sink.Boxes().size(), 1u) << id;
    EXPECT_EQ(sink.Boxes()[0].text, kNoSavedUser) << id;
    EXPECT_EQ(OpenLogPos(), nullptr) << id;
  }
}

}  // namespace
}  // namespace sw
