/*
 * Checks that each screen factory builds its form hidden, with the expected class, name and
 * caption, keeps the given close callback and makes the host passed in the current application; a
 * second test checks that module load saves the application reference and unload restores it.
 * OnClose records tags in gClosed, which SetUp clears before each test.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <vector>

#include "QtTestApp.h"
#include "sw/entry/Factories.h"
#include "sw/forms/UBase.h"
#include "sw/ui/Application.h"

namespace sw {
namespace {

std::vector<std::int32_t> gClosed;
void OnClose(std::int32_t tag) {
  gClosed.push_back(tag);
}

class FactoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    gClosed.clear();
  }
};

TEST_F(FactoriesTest, EachFactoryCreatesItsScreenOwnedByTheHostApplication) {
  struct Case {
    TFormFactory factory;
    const char* cls;
    const char* name;
    const char* caption;
  };
  const Case cases[] = {
      {&CreatefrmQryDelUser, "sw::TfrmQryDelUser", "frmQryDelUser", "已删除用户查询"},
      {&CreatefrmQryDelEmp, "sw::TfrmQryDelEmp", "frmQryDelEmp", "已删除员工查询"},
      {&CreatefrmUserInfo, "sw::TfrmUserInfo", "frmUserInfo", "用户信息查询"},
      {&CreatefrmLogQuery, "sw::TfrmLogQuery", "frmLogQuery", "用户操作分析"},
      {&CreatefrmQryMoni, "sw::TfrmQueryMoni", "frmQueryMoni", "监控用户"},
  };
  TApplication host;
  for (const Case& c : cases) {
    TfrmBase* form = qobject_cast<TfrmBase*>(c.factory(&host, &OnClose));
    ASSERT_NE(form, nullptr);
    EXPECT_STREQ(form->metaObject()->className(), c.cls);
    EXPECT_EQ(form->objectName(), c.name);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_FALSE(form->isVisible());  // the factory does not show it
    EXPECT_EQ(form->CloseCallback(), &OnClose);
    // Each factory call replaces the current application, so it equals the host after every call.
    EXPECT_EQ(Application(), &host);
  }
  // All five forms stay registered with the host because none was shown or closed.
  EXPECT_EQ(host.Forms().size(), 5u);
}

// Load remembers the reference current then; factories replace it (last call wins); unload gives it back.
TEST_F(FactoriesTest, UnloadRestoresTheApplicationReferenceOfLoadTime) {
  // Unloading first lets the load below save atLoad rather than the reference from start-up.
  ModuleApplicationUnload();  // the test program loaded the factories at start-up
  TApplication atLoad, hostA, hostB;
  SetApplication(&atLoad);
  ModuleApplicationLoad();
  EXPECT_EQ(SavedApplication(), &atLoad);
  CreatefrmQryDelEmp(&hostA, &OnClose);
  CreatefrmLogQuery(&hostB, &OnClose);
  EXPECT_EQ(Application(), &hostB);
  ModuleApplicationUnload();
  EXPECT_EQ(Application(), &atLoad);
  // Clearing the reference and loading again leaves the module loaded, as it was at start-up.
  SetApplication(nullptr);
  ModuleApplicationLoad();
}

}  // namespace
}  // namespace sw
