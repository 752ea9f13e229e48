// The deleted users' screen refreshing 100,000 inactive users — the search, the load into the data set, the
// first paint of the grid and the status line — next to staffwatch-cli searching the same rows (its whole
// run: start, login, search, the printed table), both against one application server in this process (SQLite,
// the demo data and the added users), in wall time since the CLI is a process of its own. Counter "vs_cli" is
// the screen's time as a multiple of the CLI's (1.0: as fast; the aim is at most 1.5); "rows" what the screen
// listed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "AppServerFixture.h"
#include "BenchQtApp.h"
#include "sw/hostvars/HostVars.h"
#include "sw/screens/UQryDelUser.h"
#include "sw/ui/DBGridEh.h"
#include "sw/ui/StatusBar.h"

extern char** environ;

namespace {

using namespace sw;
using Clock = std::chrono::steady_clock;

constexpr int kAdded = 100000;  // inactive users added to the demo's two

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

struct Fixture {
  std::unique_ptr<apptest::InProcessServer> server;
  std::unique_ptr<TfrmQryDelUser> form;

  Fixture() {
    bench::QtApp();
    const auto url = appserver::test::FreshDatabaseUrl("sqlite");
    if (!url) throw std::runtime_error("no SQLite database");
    server = std::make_unique<apptest::InProcessServer>(*url);
    server->Execute(
        "INSERT INTO tUsrUser (UserId, UserCode, UserName, OrgCode, UserType, IsLimited, IsActive, "
        "CreateDate, "
        "Remark) WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(1000 + kAdded - 1) +
        ") SELECT i, 'd' || i, '离职用户' || i, '0101', '0', '0', '0', '2020-01-01 09:00:00', '已删除' FROM "
        "n");
    // The duty that puts every organisation in scope, as the CLI's search has no scope.
    SetStringByName("DutyCode", "9999");
    form = std::make_unique<TfrmQryDelUser>();
    form->SetFunCode("200204");
    form->resize(1024, 700);
    form->show();
    QApplication::processEvents();
    if (form->ClosedDuringShow()) throw std::runtime_error("the screen closed at its show");
  }
  ~Fixture() { form.reset(); }

  // The screen's refresh up to the painted grid and the status line; the rows listed.
  std::size_t Refresh() {
    form->actRefreshExecute();
    form->dgrdsearch->repaint();
    QApplication::processEvents();
    if (form->StatusBar1->PanelText(0).empty()) throw std::runtime_error("no status line");
    return form->MasterEntity()->RecordCount();
  }

  // staffwatch-cli searching the same rows, its table written to /dev/null.
  void Cli() {
    const std::string address = "127.0.0.1:" + std::to_string(server->Port());
    const char* argv[] = {SW_CLI_PROGRAM, "search", "2002",       "IsActive='0'", "--server", address.c_str(),
                          "--user",       "admin",  "--password", "admin",        nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, SW_CLI_PROGRAM, &files, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) throw std::runtime_error("staffwatch-cli did not start");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("staffwatch-cli failed");
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_DeletedUsersRefresh100kVsCli(benchmark::State& state) {
  Fixture& f = Shared();
  double screen = 0, cli = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    rows = f.Refresh();
    screen += Seconds(Clock::now() - t0);
    state.PauseTiming();
    t0 = Clock::now();
    f.Cli();
    cli += Seconds(Clock::now() - t0);
    state.ResumeTiming();
  }
  if (rows != kAdded + 2) state.SkipWithError("the screen did not list every inactive user");
  const auto n = static_cast<double>(state.iterations());
  state.counters["vs_cli"] = cli > 0 ? screen / cli : 0;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["screen_s"] = screen / n;
  state.counters["cli_s"] = cli / n;
}
BENCHMARK(BM_DeletedUsersRefresh100kVsCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
