#pragma once
// The application server: answers every call of the remote call catalogue (by the numbers of the 2010 build,
// see sw/formats/CallNumbers.h) on the objects Icomm and IGeneral, plus the host calls Login and Logout, over
// one database. The calls live in src/calls/, a file per theme, and reach the dispatcher through one call
// table. Every call except the connection probes, Login and GetWflStatus checks its login id (the session
// token, see Sessions.h); every call writes one log line (session number, call, milliseconds, rows, error).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sw/appserver/DbPool.h"
#include "sw/appserver/Dictionary.h"
#include "sw/appserver/LoginThrottle.h"
#include "sw/appserver/Sessions.h"
#include "sw/appserver/SqlSandbox.h"
#include "sw/dispatch/Dispatcher.h"
#include "sw/formats/CallNumbers.h"

namespace sw::appserver {

struct CallStats;
class CallEnv;

struct AppServerOptions {
  std::string database = "sqlite:staffwatch.db";
  std::string seedDir;      // empty: DefaultSeedDir()
  bool demo = false;        // load the demo data on start
  std::size_t maxRows = 0;  // rows of one search reply at most (0: no limit)
  std::chrono::milliseconds statementTimeout{30000};
  std::size_t maxPacket = std::size_t{64} * 1024 * 1024;  // inflated size of one received packet at most
  std::string logFile = "-";                              // "-": standard error; "": no call log
  std::size_t dbConnections = 0;  // database connections open at most (0: DefaultPoolSize())
  // A session ends after this long without a call, and this long after its login.
  std::chrono::milliseconds sessionIdle{std::chrono::minutes(30)};
  std::chrono::milliseconds sessionLifetime{std::chrono::hours(12)};
  int passwordIterations = kDefaultPasswordIterations;  // PBKDF2 rounds of password keys written from now on
  LoginThrottleOptions loginThrottle;                   // failed logins per user code and per address
  // Client SQL (see SqlSandbox.h): the functions whose delete right allows writes through it, the largest
  // single value, and on PostgreSQL the role it runs under and whether a superuser connection is accepted.
  std::vector<std::string> sqlWriteFunctions = DefaultSqlWriteFunctions();
  std::size_t maxValueBytes = std::size_t{16} * 1024 * 1024;
  std::string pgClientRole = kDefaultPgClientRole;
  bool pgAllowSuperuser = false;
  // Client addresses whose claimed login position (a terminal name) is believed; from any other address the
  // position of a login is the address itself, whatever the client claims.
  std::vector<std::string> trustedPositionPeers;
};

class AppServer {
 public:
  explicit AppServer(AppServerOptions options);
  ~AppServer();

  // Creates the schema when missing, loads the dictionary seeds and, with demo, the demo data. Returns true
  // when the schema was created now.
  bool Initialize();
  // Registers the handlers of both objects (and their class identifiers as aliases).
  void Register(Dispatcher& dispatcher);

  DbPool& Pool() { return pool_; }
  ClassDictionary& Dictionary() { return dictionary_; }
  // The next id of a class and property: atomic across threads and server processes, 64-bit.
  std::int64_t NextId(DbConnection& db, std::int32_t classId, std::int32_t propId);

 private:
  void LogCall(const CallStats& stats);

  AppServerOptions options_;
  DbPool pool_;
  ClassDictionary dictionary_;
  SessionStore sessions_;
  LoginThrottle throttle_;
  std::unique_ptr<CallEnv> env_;  // what the registered calls work with
  std::mutex logMutex_;
  std::FILE* log_ = nullptr;
  bool ownLog_ = false;
  bool logEachLine_ = true;                           // else flushed at most once a second
  std::chrono::steady_clock::time_point logFlushed_;  // guarded by logMutex_
};

}  // namespace sw::appserver
