// A report of 2,000 rows (5 columns, Chinese names, a group per organisation with sums) exported to PDF by
// libprintdesk.so, next to Qt printing the same rows as a plain table document (QTextDocument with one
// QTextTable, printed to a PDF QPrinter), measured in the same run. The counter "vs_qt" is the report's speed
// as a share of Qt's plain table in processor time (1.0: as fast); "pages" the pages each wrote.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <ctime>
#include <filesystem>
#include <string>

#include "BenchQtApp.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/grid/PrintDeskApi.h"

namespace {

constexpr int kRows = 2000;

// Processor time of the whole process, all threads included, so work that the library or Qt hands
// to other threads is counted too.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Fixture {
  // staff holds the rows to print; format holds the single layout record that LoadReport reads.
  sw::TClientDataSet staff, format;
  void* library = nullptr;
  sw::TReportManagerRef report;
  std::string dir =
      (std::filesystem::temp_directory_path() / ("sw_bench_printdesk_" + std::to_string(::getpid())))
          .string();

  Fixture() {
    sw::bench::QtApp();
    staff.AddFieldDef("Code", sw::TFieldType::ftString, 10);
    staff.AddFieldDef("Name", sw::TFieldType::ftString, 20);
    staff.AddFieldDef("Org", sw::TFieldType::ftString, 10);
    staff.AddFieldDef("Qty", sw::TFieldType::ftInteger);
    staff.AddFieldDef("Amount", sw::TFieldType::ftFloat);
    staff.CreateDataSet();
    const char* orgs[] = {"总部", "门店一", "门店二", "门店三"};
    // The organisation cycles with i % 4, so each of the four groups gets 500 of the 2,000 rows;
    // row 6, for example, goes to orgs[2].
    for (int i = 0; i < kRows; ++i)
      staff.AppendRecord({"S" + sw::PadNumber(i, 5), "员工" + sw::IntToStr(i) + "号",
                          std::string(orgs[i % 4]), i % 50, i * 1.25});
    staff.First();
    format.AddFieldDef("FunCode", sw::TFieldType::ftString, 20);
    format.AddFieldDef("PopName", sw::TFieldType::ftString, 60);
    // The Layout field carries the whole report definition as JSON text: columns with widths,
    // alignment and number format, grouping by Org and sums of Qty and Amount.
    format.AddFieldDef("Layout", sw::TFieldType::ftString, 20000);
    format.CreateDataSet();
    format.AppendRecord(
        {std::string("200201"), std::string("员工清单"),
         std::string(R"({"title":"员工清单","tables":[{"columns":[{"field":"Code","width":25},)"
                     R"({"field":"Name","width":40},{"field":"Org","width":25},)"
                     R"({"field":"Qty","width":20,"align":"right"},)"
                     R"({"field":"Amount","width":30,"align":"right","format":"#,##0.00"}],)"
                     R"("groupBy":"Org","sums":["Qty","Amount"]}]})")});
    format.First();
    library = dlopen(SW_PRINTDESK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // A missing library throws with dlerror's text on the first Shared() call.
    if (library == nullptr) throw std::runtime_error(dlerror());
    auto create = reinterpret_cast<TCreateReport>(dlsym(library, kCreateReport));
    create(&report, nullptr);
    std::filesystem::create_directories(dir);
  }
  ~Fixture() {
    // The report is dropped first, while the library that created it is still loaded; the library
    // is never closed here.
    report.reset();
    std::filesystem::remove_all(dir);
  }

  // The report through the add-on; its pages.
  int Report() {
    // The handle h ties the calls below together; it is released at the end, so each call loads
    // the layout and adds the table afresh.
    const std::int32_t h = report->LoadReport(format);
    report->AddTable(h, staff);
    const std::string file = dir + "/report.pdf";
    if (!report->ExportReport(h, "PDF", file)) throw std::runtime_error("export failed");
    // The page count is read after the export has laid the pages out.
    const int pages = report->ReportPageCount(h);
    report->ReleaseReport(h);
    return pages;
  }

  // Qt's plain table document of the same texts; its pages.
  int QtTable() {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // One extra row holds the titles, so table row r shows record r for r from 1 to kRows.
    QTextTable* table = cursor.insertTable(kRows + 1, 5);
    const char* titles[] = {"编码", "姓名", "机构", "数量", "金额"};
    for (int c = 0; c < 5; ++c)
      table->cellAt(0, c).firstCursorPosition().insertText(QString::fromUtf8(titles[c]));
    for (int r = 1; r <= kRows; ++r) {
      // Fields are read by index, so the five columns follow the definition order Code, Name, Org,
      // Qty, Amount, the order of the titles above.
      staff.BeginDisplayRecord(r);
      for (int c = 0; c < 5; ++c)
        table->cellAt(r, c).firstCursorPosition().insertText(
            QString::fromStdString(staff.Fields(c).DisplayText()));
      staff.EndDisplayRecord();
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir + "/qt.pdf"));
    // The document is paged to the printer's paintable area in points, so pageCount matches the
    // pages printed.
    doc.setPageSize(printer.pageLayout().paintRectPoints().size());
    doc.print(&printer);
    return doc.pageCount();
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_ReportPdf2000Rows(benchmark::State& state) {
  Fixture& f = Shared();
  // Processor seconds summed over all iterations, for the report and for Qt apart.
  double mine = 0, qt = 0;
  int pages = 0, qtPages = 0;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    pages = f.Report();
    mine += CpuSeconds() - t0;
    // Qt's table is built with the benchmark's timer paused, so the reported time is the report's
    // alone; its processor time is still summed into qt.
    state.PauseTiming();
    t0 = CpuSeconds();
    qtPages = f.QtTable();
    qt += CpuSeconds() - t0;
    state.ResumeTiming();
  }
  // When no processor time was measured for the report, the ratio is written as 0 instead of
  // dividing by zero.
  state.counters["vs_qt"] = mine > 0 ? qt / mine : 0;
  state.counters["pages"] = pages;
  state.counters["qt_pages"] = qtPages;
  state.counters["qt_cpu_s"] = qt / static_cast<double>(state.iterations());
  state.counters["report_cpu_s"] = mine / static_cast<double>(state.iterations());
}
// Three iterations are fixed because each builds both PDFs of 2,000 rows.
BENCHMARK(BM_ReportPdf2000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
