// The screens the factories create, shown and closed against the demo server: a screen stays open only when
// its user may use it, so these run logged in as admin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "AppServerFixture.h"
#include "QtTestApp.h"
#include "sw/entry/Factories.h"
#include "sw/forms/UBase.h"
#include "sw/grid/GridKit.h"
#include "sw/ui/Application.h"

namespace sw {
namespace {

using apptest::AppServerTest;

std::vector<std::int32_t> gClosed;
void OnClose(std::int32_t tag) {
  gClosed.push_back(tag);
}

class FactoriesServerTest : public AppServerTest {
 protected:
  void SetUp() override {
    test::QtApp();
    gClosed.clear();
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);  // the grid layouts
    SetGridKitLibraryFile(SW_GRIDKIT_LIBRARY);
    AppServerTest::SetUp();
  }
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppServerTest::TearDown();
    SetGridKitLibraryFile("");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  QTemporaryDir config;
};

// Two forms from two factories; closing the first notifies once with its Tag and leaves the second alone.
TEST_P(FactoriesServerTest, ClosingTheFirstOfTwoFormsNotifiesOnceWithItsTag) {
  TApplication host;
  QPointer<TfrmBase> first = qobject_cast<TfrmBase*>(CreatefrmQryDelUser(&host, &OnClose));
  QPointer<TfrmBase> second = qobject_cast<TfrmBase*>(CreatefrmQryDelEmp(&host, &OnClose));
  // As the host does: the function code and the tag before the show.
  first->setProperty("FunCode", "200204");
  second->setProperty("FunCode", "200205");
  first->SetTag(7);
  second->SetTag(8);
  first->show();
  second->show();
  first->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(gClosed, std::vector<std::int32_t>{7});
  EXPECT_TRUE(first.isNull());  // freed after its close
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(host.Forms().size(), 1u);
  second->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(gClosed, (std::vector<std::int32_t>{7, 8}));
  for (const auto& box : sink.Boxes()) ADD_FAILURE() << box.text;
}

TEST_P(FactoriesServerTest, NullCallbackGivesAWorkingFormThatNotifiesNobody) {
  TApplication host;
  QPointer<TfrmBase> form = qobject_cast<TfrmBase*>(CreatefrmQryMoni(&host, nullptr));
  form->setProperty("FunCode", "200203");
  form->SetTag(4);
  form->show();
  EXPECT_TRUE(form->isVisible());
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(gClosed.empty());
  for (const auto& box : sink.Boxes()) ADD_FAILURE() << box.text;
}

INSTANTIATE_TEST_SUITE_P(Backends, FactoriesServerTest, ::testing::Values("sqlite"));

}  // namespace
}  // namespace sw
