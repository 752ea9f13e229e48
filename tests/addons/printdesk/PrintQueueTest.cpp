// Printing through a real CUPS scheduler: scripts/print-test-queue starts a throwaway one whose queue writes
// every job to a PDF file; the tests print to it by name, through the print dialog, and read back what came
// out with pdftotext. They skip only when the scheduler cannot start here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "PrintDeskFixture.h"
#include "ReportLayout.h"
#include "sw/ui/ModalHook.h"

namespace sw::printdesk::test {
namespace {

struct Queue {
  bool up = false;
  std::string why;
  std::string printer;
  fs::path out;
};

const Queue& TestQueue() {
  static const Queue queue = [] {
    Queue q;
    int status = 0;
    const std::string env = Run(std::string(SW_PRINT_TEST_QUEUE) + " start 2>&1", &status);
    if (status != 0) {
      q.why = env;
      return q;
    }
    for (const auto& line : Split(env, '\n')) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      if (key == "CUPS_SERVER") setenv("CUPS_SERVER", value.c_str(), 1);
      if (key == "SW_TEST_PRINTER") q.printer = value;
      if (key == "SW_TEST_PRINT_OUT") q.out = value;
    }
    q.up = !q.printer.empty() && !q.out.empty();
    if (!q.up) q.why = "unexpected output: " + env;
    return q;
  }();
  return queue;
}

std::set<fs::path> Jobs() {
  std::set<fs::path> jobs;
  for (const auto& e : fs::directory_iterator(TestQueue().out)) {
    if (e.path().extension() == ".pdf") jobs.insert(e.path());
  }
  return jobs;
}

// The file of the job printed since `before`, once the queue has written it (empty when none came within a
// minute: a job that never arrives fails the test instead of hanging it).
fs::path NewJob(const std::set<fs::path>& before) {
  for (int i = 0; i < 600; ++i) {
    for (const auto& p : Jobs()) {
      if (!before.count(p)) return p;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

class PrintQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestQueue().up)
      GTEST_SKIP() << "CUPS cannot start here, printing is not tested: " << TestQueue().why;
    ReportLayout l;
    l.title = "打印队列测试";
    l.headerLeft = "{FunName}";
    TableLayout t;
    t.columns = {{"Code", "", 20, Align::Left, ""}, {"Name", "员工姓名", 30, Align::Left, ""}};
    l.tables = {t};
    FillFormat(format, LayoutToJson(l));
    FillStaff(staff, 120);
    handle = manager.LoadReport(format);
    manager.AddTable(handle, staff);
    manager.SetReportVariable(handle, "FunName", "员工管理");
  }

  void ExpectPrinted(const fs::path& job) {
    ASSERT_FALSE(job.empty()) << "no job came out of the queue";
    const std::vector<std::string> pages = PdfPages(job);
    ASSERT_GE(pages.size(), 2u);
    for (const auto& page : pages) {
      EXPECT_EQ(Count(page, "员工姓名"), 1);
      EXPECT_NE(page.find("员工管理"), std::string::npos);
    }
    const std::string all = Join(pages, "");
    EXPECT_EQ(Count(all, "员工120号"), 1);
    EXPECT_EQ(Count(all, "打印队列测试"), 1);
  }

  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
  TClientDataSet format, staff;
  PrintDeskManager manager;
  std::int32_t handle = 0;
};

TEST_F(PrintQueueTest, PrintingToTheNamedQueueWithoutDialogPrintsEveryPage) {
  const auto before = Jobs();
  ui::ScriptedModalDriver driver;
  ASSERT_TRUE(manager.PrintReportTo(handle, TestQueue().printer, 0, 1));
  EXPECT_TRUE(driver.Shown().empty());  // no dialog
  EXPECT_TRUE(sink.Boxes().empty());
  ExpectPrinted(NewJob(before));
}

TEST_F(PrintQueueTest, ThePrintDialogPrintsOnThePrinterItShows) {
  const auto before = Jobs();
  ui::ScriptedModalDriver driver;
  driver.Push([](QWidget&) { return QDialog::Accepted; });
  ASSERT_TRUE(manager.PrintReport(handle, 1));
  ASSERT_EQ(driver.Shown().size(), 1u);
  EXPECT_EQ(driver.Shown()[0].objectName, "ReportPrintDialog");
  ExpectPrinted(NewJob(before));
  // Cancelled: nothing printed, nothing said.
  driver.Push([](QWidget&) { return QDialog::Rejected; });
  EXPECT_FALSE(manager.PrintReport(handle, 1));
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(PrintQueueTest, AnUnknownPrinterIsNamedInAnError) {
  EXPECT_FALSE(manager.PrintReportTo(handle, "没有这台", 0, 1));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "找不到打印机 没有这台。");
}

}  // namespace
}  // namespace sw::printdesk::test
