#pragma once
// A real application server for the module's tests and benchmarks: staffwatch-server's AppServer with the
// demo data on a temporary SQLite file or a fresh PostgreSQL database, serving on an ephemeral loopback port
// in this process, and a module session logged in on it the way the host logs in.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "sw/appserver/AppServer.h"
#include "sw/appserver/Db.h"
#include "sw/client/Login.h"
#include "sw/core/MessageSink.h"
#include "sw/data/sysBaseBL.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/dispatch/Dispatcher.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/dispatch/TcpServer.h"
#include "sw/hostvars/HostVars.h"
#include "sw/server/sysPstInterface.h"
#include "sw/srvlink/SrvLink.h"

namespace sw::apptest {

// A real application server with the demo data on the database `url` (appserver::test::FreshDatabaseUrl),
// serving on an ephemeral loopback port in this process, and the module's session logged in on it as admin
// the way the host logs in. Tests and benchmarks share it; the session ends and the server stops with it.
class InProcessServer {
 public:
  // `maxRows`: the rows of one search reply at most (0: no limit).
  explicit InProcessServer(const std::string& url, std::size_t maxRows = 0) {
    appserver::AppServerOptions options;
    options.database = url;
    options.demo = true;
    options.logFile = "";
    options.maxRows = maxRows;
    options.passwordIterations = appserver::kMinPasswordIterations;  // quick logins
    server_ = std::make_unique<appserver::AppServer>(options);
    server_->Initialize();
    server_->Register(dispatcher_);
    tcp_ = std::make_unique<TcpServer>(dispatcher_);
    tcp_->Start();
    ClearSession();
    SetStringByName("AppServerIp", "127.0.0.1");
    SetStringByName("AppServerPort", std::to_string(tcp_->Port()));
    SetIcomm(nullptr);
    SetIGeneral(nullptr);
    unit_.Init();
    Login("admin", "admin");
  }
  ~InProcessServer() {
    unit_.Done();
    FreeConnection("127.0.0.1", tcp_->Port(), kIcommClassId);
    FreeConnection("127.0.0.1", tcp_->Port(), kIGeneralClassId);
    SetIcomm(nullptr);
    SetIGeneral(nullptr);
    ClearSession();
    tcp_->Stop();
  }
  InProcessServer(const InProcessServer&) = delete;
  InProcessServer& operator=(const InProcessServer&) = delete;

  // Logs in as the host does (from `position`, which users limited to their positions need) and publishes
  // the session values of the user.
  static void Login(const std::string& user, const std::string& password, const std::string& position = "") {
    const client::LoginReply login = client::Login(*GetIcommIntf(), user, password, position);
    SetStringByName("LoginId", login.loginId);
    SetStringByName("UserId", login.userId);
    SetStringByName("UserCode", login.userCode);
    SetStringByName("UserName", login.userName);
    SetStringByName("OrgCode", login.orgCode);
  }

  // Runs a statement on the server's database as the server itself (what client SQL may not do).
  appserver::DbResult Execute(const std::string& sql) { return server_->Pool().Acquire()->Execute(sql); }
  // Runs a script of several statements (a trigger with its function, say) as the server itself.
  void Script(const std::string& sql) { server_->Pool().Acquire()->ExecuteScript(sql); }
  int Port() const { return tcp_->Port(); }

 private:
  Dispatcher dispatcher_;
  std::unique_ptr<appserver::AppServer> server_;
  std::unique_ptr<TcpServer> tcp_;
  ServerAccessUnit unit_;
};

// The fixture of the tests against an in-process server, once per backend (the test parameter: "sqlite" or
// "postgres"; skipped when that backend is not available).
class AppServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::optional<std::string> url = appserver::test::FreshDatabaseUrl(GetParam());
    if (!url) GTEST_SKIP() << GetParam() << " is not available here";
    server_ = std::make_unique<InProcessServer>(*url, maxRows);
  }
  void TearDown() override { server_.reset(); }

  static void Login(const std::string& user, const std::string& password, const std::string& position = "") {
    InProcessServer::Login(user, password, position);
  }

  void ServerExecute(const std::string& sql) { server_->Execute(sql); }
  void ServerScript(const std::string& sql) { server_->Script(sql); }
  // The first column of a query run as the server itself, as texts (what the database holds now).
  std::vector<std::string> ServerColumn(const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : server_->Execute(sql).rows) out.push_back(row.at(0).ToString());
    return out;
  }
  // The backend under test: "sqlite" or "postgres".
  bool OnPostgres() const { return GetParam() == "postgres"; }

  // The rows of one search reply at most (0: no limit); a derived fixture sets it in its constructor.
  std::size_t maxRows = 0;
  RecordingMessageSink sink;
  ScopedMessageSink scopedSink{sink};

 private:
  std::unique_ptr<InProcessServer> server_;
};

// The display texts of one column over all rows.
inline std::vector<std::string> Column(TSysClassEntity& e, const std::string& field) {
  std::vector<std::string> out;
  for (e.First(); !e.Eof(); e.Next()) out.push_back(e.FieldByName(field).Text());
  return out;
}

// The stored values of one column of the rows of a class that satisfy `condition`, as the server has them
// now (read by a new entity).
inline std::vector<std::string> StoredColumn(std::int32_t classId, const std::string& condition,
                                             const std::string& field) {
  TSysClassEntity e(classId);
  std::vector<std::string> out;
  if (!e.SearchWhere(condition, "", 1, 0)) return {"<search failed>"};
  for (e.First(); !e.Eof(); e.Next()) out.push_back(e.FieldByName(field).AsString());
  return out;
}

// The sources of the entries of the server's system log, oldest first (read through `e`).
inline std::vector<std::string> LoggedSources(TSysClassEntity& e) {
  TClientDataSet log;
  if (!e.OpenClientDataSet(log, "select Source from tSysSysLog order by LogId")) return {"<log not read>"};
  std::vector<std::string> out;
  for (log.First(); !log.Eof(); log.Next()) out.push_back(log.FieldByName("Source").AsString());
  return out;
}

}  // namespace sw::apptest
