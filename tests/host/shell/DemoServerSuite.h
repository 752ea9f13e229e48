#pragma once
// The fixture of the host tests that share one demo server in a suite: the suite names its server (and asks
// for its call log); the tests skip when the server is not built. HostWindowSuite.h builds the host window on
// it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "DemoServer.h"
#include "RunCommand.h"

namespace sw::test {

// A demo server shared by the tests of a suite, started by the suite's SetUpTestSuite and stopped after its
// last test; every test gets a fresh temporary directory.
class DemoServerSuite : public ::testing::Test {
 protected:
  // Starts the suite's server (see DemoServer::Start); no server when it is not built.
  static bool StartServer(const std::string& name, bool callLog = false) {
    server = std::make_unique<DemoServer>();
    if (server->Start(name, callLog)) return true;
    server.reset();
    return false;
  }
  // Returns once the server answers a login as admin, with the session left empty.
  static void AwaitLogin() {
    LogIn(*server, {});
    LogOut();
  }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    if (server == nullptr) GTEST_SKIP() << "staffwatch-server is not built";
    ASSERT_TRUE(dir.isValid());
  }
  // A file of the test's temporary directory.
  std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  // Runs staffwatch-host on the suite's server, its session file in the test's temporary directory.
  CommandResult RunHost(const LoginSettings& login, const HostRun& run) const {
    return RunHostScript(*server, dir.path().toStdString(), login, run);
  }

  static inline std::unique_ptr<DemoServer> server;
  QTemporaryDir dir;
};

}  // namespace sw::test
