// The five exports of libgridkit.so over a grid of 100,000 records (4 columns), next to a plain loop that
// writes the same texts (the grid's cell texts, tab-separated) with stdio, measured in the same run. The
// counter "vs_plain" is the export's speed as a share of the plain loop's in processor time (1.0: as fast;
// the goal is at least 0.5); "vs_plain_wall" the same in elapsed time, which on a busy machine and with the
// export's flush to disk on commit (the plain loop does not sync) varies from run to run. The exports run as
// a user starts them, progress dialog included (offscreen).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "BenchQtApp.h"
#include "sw/core/Text.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/grid/GridKitApi.h"
#include "sw/ui/Application.h"
#include "sw/ui/DBDataSource.h"
#include "sw/ui/DBGridEh.h"

namespace {

constexpr int kRows = 100000;

struct Fixture {
  sw::TApplication app;
  sw::TClientDataSet ds;
  sw::TDBDataSource source;
  sw::TDBGridEh grid;
  void* library = nullptr;
  std::string dir =
      (std::filesystem::temp_directory_path() / ("sw_bench_gridkit_" + std::to_string(::getpid()))).string();
  Fixture() {
    ds.AddFieldDef("UserCode", sw::TFieldType::ftString, 10);
    ds.AddFieldDef("UserName", sw::TFieldType::ftString, 20);
    ds.AddFieldDef("Qty", sw::TFieldType::ftInteger);
    ds.AddFieldDef("Amount", sw::TFieldType::ftFloat);
    ds.CreateDataSet();
    ds.DisableControls();
    for (int i = 0; i < kRows; ++i)
      ds.AppendRecord({"U" + sw::PadNumber(i, 6), "用户" + sw::IntToStr(i), i % 97, i * 0.25});
    ds.EnableControls();
    source.SetDataSet(&ds);
    grid.SetDataSource(&source);
    for (const char* f : {"UserCode", "UserName", "Qty", "Amount"})
      grid.AddColumn(f, std::string("标题") + f);
    library = dlopen(SW_GRIDKIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    std::filesystem::create_directories(dir);
  }
  ~Fixture() {
    if (library != nullptr) dlclose(library);
    std::filesystem::remove_all(dir);
  }
};

Fixture& Data() {
  sw::bench::QtApp();
  static Fixture f;
  return f;
}

// The plain loop: every cell text of every row, tab-separated, with stdio.
void PlainLoop(Fixture& f, const std::string& file) {
  FILE* out = std::fopen(file.c_str(), "wb");
  for (int r = 0; r < kRows; ++r) {
    for (std::size_t c = 0; c < f.grid.ColumnCount(); ++c) {
      if (c > 0) std::fputc('\t', out);
      const std::string text = f.grid.CellText(r, c);
      std::fwrite(text.data(), 1, text.size(), out);
    }
    std::fputc('\n', out);
  }
  std::fclose(out);
}

struct Times {
  double wall = 0;
  double cpu = 0;
};

Times Measure(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  run();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}

// The plain loop's best times of five runs, taken once.
Times PlainTimes() {
  static const Times best = [] {
    Fixture& f = Data();
    Times b{1e9, 1e9};
    for (int i = 0; i < 5; ++i) {
      const Times t = Measure([&] { PlainLoop(f, f.dir + "/plain.txt"); });
      b = {std::min(b.wall, t.wall), std::min(b.cpu, t.cpu)};
    }
    return b;
  }();
  return best;
}

void BM_PlainLoop(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) PlainLoop(f, f.dir + "/plain.txt");
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state, const char* function, const char* fileName) {
  Fixture& f = Data();
  const Times plain = PlainTimes();
  auto fn = f.library != nullptr ? reinterpret_cast<TDbToFile>(dlsym(f.library, function)) : nullptr;
  if (fn == nullptr) {
    state.SkipWithError("libgridkit.so or its function not found");
    return;
  }
  const std::string file = f.dir + "/" + fileName;
  Times total;
  for (auto _ : state) {
    int rc = 0;
    const Times t = Measure([&] { rc = fn(&f.app, &f.grid, file.c_str()); });
    total = {total.wall + t.wall, total.cpu + t.cpu};
    if (rc != kGridKitOk) state.SkipWithError("export failed");
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["vs_plain"] = plain.cpu / (total.cpu / n);
  state.counters["vs_plain_wall"] = plain.wall / (total.wall / n);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK_CAPTURE(BM_Export, csv, kDbToCSV, "out.csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, txt, kDbToTxt, "out.txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, html, kDbToHtml, "out.html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, rtf, kDbToRtf, "out.rtf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, xls, kDbToExcel, "out.xls")->Unit(benchmark::kMillisecond);

}  // namespace
