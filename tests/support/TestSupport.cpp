/*
 * Backs the application server tests with unique temporary directories, a PostgreSQL admin URL
 * found once per process (from SW_PG_URL or the cluster script), throwaway databases that a static
 * registry drops at exit, and fixed login-id guesses. ServerProcess forks the server binary and
 * learns its port from the first line the server prints. FreshPgDatabase needs PgAdminUrl to have
 * found a cluster; FreshDatabaseUrl chooses between that and a SQLite file in a new temporary
 * directory.
 */
#include "TestSupport.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "sw/appserver/Db.h"
#include "sw/client/ServerAddress.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw::appserver::test {
namespace {

// Runs cmd through the shell; status receives pclose's wait status, or -1 when popen fails, and
// the output comes back trimmed.
std::string RunCapture(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) {
    status = -1;
    return out;
  }
  std::array<char, 256> buf{};
  while (fgets(buf.data(), buf.size(), p) != nullptr) out += buf.data();
  status = pclose(p);
  return Trim(out);
}

struct PgDatabases {
  std::string admin;
  std::vector<std::string> names;
  // Runs at process exit as the destructor of a function-local static; WITH (FORCE) ends sessions
  // still connected, and every failure is swallowed so nothing throws during exit.
  ~PgDatabases() {
    if (admin.empty() || names.empty()) return;
    try {
      auto db = OpenDbConnector(admin)->Connect();
      for (const auto& n : names) db->ExecuteScript("DROP DATABASE IF EXISTS " + n + " WITH (FORCE)");
    } catch (...) {
    }
  }
};

PgDatabases& Databases() {
  static PgDatabases dbs;
  return dbs;
}

}  // namespace

std::string MakeTempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  // The pid and a per-process counter keep names unique: tag "db" in process 4242 on the third
  // call gives sw-db-4242-2.
  auto dir = std::filesystem::temp_directory_path() /
             ("sw-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::optional<std::string> PgAdminUrl() {
  static std::once_flag once;
  static std::optional<std::string> url;
  // call_once runs the lookup a single time even when several threads ask; later calls return the
  // cached result, nullopt included.
  std::call_once(once, [] {
    // An empty SW_PG_URL counts as unset.
    if (const char* env = std::getenv("SW_PG_URL"); env != nullptr && *env != 0) {
      url = env;
      return;
    }
    const std::string script = std::string(SW_TEST_DATA_DIR) + "/../../scripts/pg-test-cluster";
    int status = 0;
    std::string out = RunCapture(script + " start 2>/dev/null", status);
    if (status == 0 && StartsWithText(out, "postgresql://")) url = out;
  });
  return url;
}

std::string FreshPgDatabase() {
  static std::mutex m;
  static std::atomic<int> counter{0};
  const auto admin = PgAdminUrl();
  if (!admin) throw Error("no PostgreSQL test cluster");
  const std::string name = "sw_t_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  bool owned = false;
  {
    // The server connects as the role that owns the database and is no superuser (scripts/pg-test-cluster
    // makes it); a cluster without it is served as the administrator.
    auto db = OpenDbConnector(*admin)->Connect();
    db->ExecuteScript("DROP DATABASE IF EXISTS " + name);
    owned = !db->Execute("SELECT 1 FROM pg_roles WHERE rolname = 'staffwatch'").rows.empty();
    db->ExecuteScript("CREATE DATABASE " + name + (owned ? " OWNER staffwatch" : ""));
  }
  // The mutex guards only the registry of databases that the cleanup at exit drops.
  std::lock_guard<std::mutex> lock(m);
  Databases().admin = *admin;
  Databases().names.push_back(name);
  std::string url = admin->substr(0, admin->rfind('/') + 1) + name;
  const auto scheme = url.find("://");
  const auto at = url.find('@');
  if (owned && scheme != std::string::npos && at != std::string::npos && at > scheme)
    url.replace(scheme + 3, at - scheme - 3, "staffwatch");
  return url;
}

// For upTo 2 and random 1 the guesses are "0", "@0", "1", "@1", "2", "@2" and one 48-digit text, 2
// × (upTo + 1) + random in all; seed 42 makes the random part the same on every run.
std::vector<std::string> LoginIdGuesses(int upTo, int random) {
  std::vector<std::string> guesses;
  for (int n = 0; n <= upTo; ++n) {
    guesses.push_back(std::to_string(n));
    guesses.push_back("@" + std::to_string(n));
  }
  std::mt19937_64 generator(42);
  for (int n = 0; n < random; ++n) {
    // Holds 48 hexadecimal digits plus the terminator; %016llx pads each 64-bit value to 16
    // digits.
    char hex[49];
    std::snprintf(hex, sizeof hex, "%016llx%016llx%016llx", static_cast<unsigned long long>(generator()),
                  static_cast<unsigned long long>(generator()), static_cast<unsigned long long>(generator()));
    guesses.push_back(hex);
  }
  return guesses;
}

std::optional<std::string> FreshDatabaseUrl(const std::string& backend) {
  // Any backend name other than "sqlite" is treated as PostgreSQL.
  if (backend == "sqlite") return "sqlite:" + MakeTempDir("db") + "/staffwatch.db";
  if (!PgAdminUrl()) return std::nullopt;
  return FreshPgDatabase();
}

}  // namespace sw::appserver::test

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace sw::appserver::test {

ServerProcess::ServerProcess(const std::string& databaseUrl, std::vector<std::string> extra) {
  log_ = MakeTempDir("log") + "/server.log";
  int fds[2];
  if (pipe(fds) != 0) throw Error("pipe failed");
  std::vector<std::string> args = {std::string(SW_BIN_DIR) + "/staffwatch-server", "--db", databaseUrl,
                                   "--listen", "127.0.0.1:0", "--log", log_,
                                   // Password keys at the lowest work factor keep the tests' many logins
                                   // quick; a test that wants another passes its own.
                                   "--password-iterations", "1000"};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = fork();
  if (pid_ < 0) throw Error("fork failed");
  // In the child the pipe's write end becomes stdout, both original descriptors are closed and the
  // server binary is executed; if execv fails, _exit(127) skips the parent's exit handlers.
  if (pid_ == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent closes its write end so that read sees end of file if the child dies before
  // printing.
  close(fds[1]);
  // The server prints "listening on HOST:PORT" once it serves.
  std::string out;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') out += c;
  close(fds[0]);
  constexpr std::string_view kListening = "listening on ";
  try {
    if (!StartsWithText(out, kListening)) throw Error("no address");
    port_ = client::ParseHostPort(std::string_view(out).substr(kListening.size())).port;
  } catch (const Error&) {
    // Stop kills and reaps the child before the error is thrown.
    Stop();
    throw Error("staffwatch-server did not start: \"" + out + "\"");
  }
}

ServerProcess::~ServerProcess() {
  Stop();
}

int ServerProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  // Blocks until the child exits; resetting pid_ makes later calls, the destructor's included,
  // return -1.
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

}  // namespace sw::appserver::test
