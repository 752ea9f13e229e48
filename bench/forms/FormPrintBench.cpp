// A data form exporting 2,000 users to PDF through a print format (ExportByFormat: the format row, the print
// tables, libprintdesk.so with the demo bill layout of four columns), next to Qt printing the same rows as a
// plain table document (QTextDocument with one QTextTable, printed to a PDF QPrinter), measured in the same
// run against an application server in the process (SQLite, demo data). Counter "vs_qt" is the form's speed
// as a share of Qt's plain table in processor time (1.0: as fast); "pdf_kb" the size of the form's export.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "AppServerFixture.h"
#include "BenchQtApp.h"
#include "sw/core/Text.h"
#include "sw/forms/UBaseA.h"
#include "sw/grid/ReportManager.h"

namespace {

using namespace sw;

constexpr int kRows = 2000;
constexpr const char* kFormat = "用户单据";  // the demo bill format: UserId, UserCode, UserName, PrnTimes

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The users' screen of the demo data, without a window of its own.
class UserScreen : public TfrmBaseA {
 public:
  UserScreen() {
    SetFunCode("200201");
    SetTableMasterID(2002);
    PrnTableList.push_back(
        std::make_unique<TPrnClientDataSet>(TPrnClientDataSet{MasterEntity(), "", "MainCds", 0}));
  }
};

struct Fixture {
  std::unique_ptr<apptest::InProcessServer> server;
  std::unique_ptr<UserScreen> form;
  std::string dir =
      (std::filesystem::temp_directory_path() / ("sw_bench_formprint_" + std::to_string(::getpid())))
          .string();

  Fixture() {
    bench::QtApp();
    const auto url = appserver::test::FreshDatabaseUrl("sqlite");
    if (!url) throw std::runtime_error("no SQLite database");
    server = std::make_unique<apptest::InProcessServer>(*url);
    // The demo's users and added ones make kRows.
    const auto demoUsers = server->Execute("SELECT COUNT(*) FROM tUsrUser").rows.at(0).at(0).ToInt64();
    for (int i = 100; i < 100 + kRows - demoUsers; ++i)
      server->Execute(
          "INSERT INTO tUsrUser (UserId, UserCode, UserName, OrgCode, UserType, IsLimited, IsActive) "
          "VALUES (" +
          IntToStr(i) + ", 'u" + IntToStr(i) + "', '用户" + IntToStr(i) + "号', '01', '0', '0', '1')");
    SetPrintDeskLibraryFile(SW_PRINTDESK_LIBRARY);
    form = std::make_unique<UserScreen>();
    form->BuildPrintMenus();
    if (!form->MasterEntity()->SearchWhere("", "", 0, 1) || form->MasterEntity()->RecordCount() != kRows)
      throw std::runtime_error("the users were not read");
    std::filesystem::create_directories(dir);
  }
  ~Fixture() {
    form.reset();
    server.reset();
    std::filesystem::remove_all(dir);
  }

  // The form's export; the size of the file it wrote.
  std::uintmax_t FormExport() {
    const std::string file = dir + "/form.pdf";
    std::filesystem::remove(file);
    form->ExportByFormat(kFormat, 0, "PDF", file);
    if (!std::filesystem::exists(file)) throw std::runtime_error("nothing exported");
    return std::filesystem::file_size(file);
  }

  // Qt's plain table document of the same four columns; its pages.
  int QtTable() {
    TClientDataSet& users = *form->MasterEntity();
    const char* fields[] = {"UserId", "UserCode", "UserName", "PrnTimes"};
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextTable* table = cursor.insertTable(kRows + 1, 4);
    const char* titles[] = {"用户ID", "用户编码", "用户名称", "打印次数"};
    for (int c = 0; c < 4; ++c)
      table->cellAt(0, c).firstCursorPosition().insertText(QString::fromUtf8(titles[c]));
    for (int r = 1; r <= kRows; ++r) {
      users.BeginDisplayRecord(r);
      for (int c = 0; c < 4; ++c)
        table->cellAt(r, c).firstCursorPosition().insertText(
            QString::fromStdString(users.FieldByName(fields[c]).DisplayText()));
      users.EndDisplayRecord();
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir + "/qt.pdf"));
    doc.setPageSize(printer.pageLayout().paintRectPoints().size());
    doc.print(&printer);
    return doc.pageCount();
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_FormExportPdf2000Rows(benchmark::State& state) {
  Fixture& f = Shared();
  double mine = 0, qt = 0;
  std::uintmax_t bytes = 0;
  int qtPages = 0;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    bytes = f.FormExport();
    mine += CpuSeconds() - t0;
    state.PauseTiming();
    t0 = CpuSeconds();
    qtPages = f.QtTable();
    qt += CpuSeconds() - t0;
    state.ResumeTiming();
  }
  state.counters["vs_qt"] = mine > 0 ? qt / mine : 0;
  state.counters["pdf_kb"] = static_cast<double>(bytes) / 1024.0;
  state.counters["qt_pages"] = qtPages;
  state.counters["qt_cpu_s"] = qt / static_cast<double>(state.iterations());
  state.counters["form_cpu_s"] = mine / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FormExportPdf2000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
