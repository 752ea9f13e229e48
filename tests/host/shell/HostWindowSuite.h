#pragma once
// The fixture of the host tests that drive the host window of the test program itself: the suite's demo
// server, the suite's module loaded once, and the suite's user logged in for every test.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "DemoServerSuite.h"
#include "HostWindow.h"
#include "ModuleLibrary.h"
#include "QtTestApp.h"
#include "ScriptRunner.h"
#include "sw/ui/Application.h"

namespace sw::test {

// The host window of the test program with the suite's module loaded, logged in for every test with the
// suite's login; scripts run in process.
class HostWindowSuite : public DemoServerSuite {
 protected:
  explicit HostWindowSuite(LoginSettings login = {}) : login_(std::move(login)) {}

  // Starts the suite's server and loads the module (a path of a shared library) once the server is there.
  static void StartSuite(const std::string& name, const std::string& modulePath) {
    QtApp();
    if (StartServer(name)) module = std::make_unique<host::ModuleLibrary>(modulePath);
  }
  static void TearDownTestSuite() {
    module.reset();
    DemoServerSuite::TearDownTestSuite();
  }

  void SetUp() override {
    DemoServerSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LogIn(*server, login_);
    window = std::make_unique<host::HostWindow>(app, module.get());
    window->PublishMainHandle();
  }
  void TearDown() override {
    window.reset();
    for (QWidget* f : app.Forms()) delete f;
    LogOut();
  }
  // Runs a script on the host window; its report is in `out`. The exit code of the run.
  int Run(const std::string& script, const std::string& shots = {}) {
    out.str("");
    host::ScriptRunner runner(*window, out, shots);
    std::istringstream in(script);
    return runner.Run(in);
  }

  static inline std::unique_ptr<host::ModuleLibrary> module;
  TApplication app;
  std::unique_ptr<host::HostWindow> window;
  std::ostringstream out;

 private:
  LoginSettings login_;
};

}  // namespace sw::test
