#pragma once
// The demo server for the host tests: staffwatch-server --demo on a free loopback port with a fresh SQLite
// file in a temporary directory, stopped (and the directory removed) when the object goes; and the ways the
// tests reach it: a login of the test program itself, staffwatch-host running a script, staffwatch-cli.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "HostLogin.h"
#include "RunCommand.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/hostvars/HostVars.h"

namespace sw::test {

class DemoServer {
 public:
  DemoServer() = default;
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;
  ~DemoServer() { Stop(); }

  // Starts the server; false when it is not built. `name` prefixes its temporary directory; with `callLog`
  // the server writes its call log to CallLogFile().
  bool Start(const std::string& name, bool callLog = false) {
    const std::string server = std::string(SW_BIN_DIR) + "/staffwatch-server";
    if (!std::filesystem::exists(server)) return false;
    dir_ = std::filesystem::temp_directory_path() / (name + "-" + IntToStr(getpid()));
    std::filesystem::create_directories(dir_);
    port_ = FreePort();
    const std::string db = "sqlite:" + (dir_ / "demo.db").string();
    const std::string listen = "127.0.0.1:" + IntToStr(port_);
    const std::string log = callLog ? CallLogFile().string() : "none";
    pid_ = fork();
    if (pid_ == 0) {
      execl(server.c_str(), server.c_str(), "--db", db.c_str(), "--listen", listen.c_str(), "--demo", "--log",
            log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    dir_.clear();
  }

  int Port() const { return port_; }
  const std::filesystem::path& Dir() const { return dir_; }
  // The server's call log (written only when started with it); removed with the directory.
  std::filesystem::path CallLogFile() const { return dir_ / "calls.log"; }

  // Names the server in the session.
  void PublishAddress() const {
    SetStringByName("AppServerIp", "127.0.0.1");
    SetStringByName("AppServerPort", IntToStr(port_));
  }

  // The host's login with the session's user, retried while the server is still starting.
  static std::string LoginWhenUp() {
    for (int i = 0;; ++i) {
      try {
        return host::HostLogin();
      } catch (const Error& e) {
        const std::string text = e.what();
        if (i > 100 || text.find("口令") != std::string::npos) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }

 private:
  // A free loopback port: bound once by the kernel's choice, then released for the server.
  static int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }

  std::filesystem::path dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Who logs in, as the host's session or a session file states it.
struct LoginSettings {
  std::string user = "admin";
  std::string password = "admin";
  std::string loginPosition;  // not stated when empty
  std::string dutyCode;       // not stated when empty
};

// Logs the test program in on the server as the host does: a fresh session with the server's address and the
// user, retried while the server is still starting. The login id.
inline std::string LogIn(const DemoServer& server, const LoginSettings& login) {
  ClearSession();
  server.PublishAddress();
  SetStringByName("UserCode", login.user);
  SetStringByName("Password", login.password);
  if (!login.loginPosition.empty()) SetStringByName("LoginPosition", login.loginPosition);
  if (!login.dutyCode.empty()) SetStringByName("DutyCode", login.dutyCode);
  return DemoServer::LoginWhenUp();
}

// Drops the login's connection and empties the session.
inline void LogOut() {
  SetIcomm(nullptr);
  ClearSession();
}

// What staffwatch-host runs.
struct HostRun {
  std::string script;  // the script file
  std::string module;  // the module loaded instead of libstaffwatch.so (when not empty)
  std::string shots;   // the folder of the script's screenshots (when not empty)
};

// Writes the session file <user>.ini for the server into `dir` and runs staffwatch-host headless on it: what
// the host printed (stdout and stderr) and its exit code.
inline CommandResult RunHostScript(const DemoServer& server, const std::filesystem::path& dir,
                                   const LoginSettings& login, const HostRun& run) {
  const std::string session = (dir / (login.user + ".ini")).string();
  {
    std::ofstream file(session);
    file << "AppServerIp=127.0.0.1\nAppServerPort=" << server.Port() << "\nUserCode=" << login.user
         << "\nPassword=" << login.password << "\n";
    if (!login.loginPosition.empty()) file << "LoginPosition=" << login.loginPosition << "\n";
    if (!login.dutyCode.empty()) file << "DutyCode=" << login.dutyCode << "\n";
  }
  std::string command =
      "QT_QPA_PLATFORM=offscreen " + std::string(SW_BIN_DIR) + "/staffwatch-host --session " + session;
  if (!run.module.empty()) command += " --module " + run.module;
  command += " --script " + run.script;
  if (!run.shots.empty()) command += " --shots " + run.shots;
  return RunCommandResult(command + " 2>&1");
}

// Runs staffwatch-cli as admin against the server: what it printed (stdout and stderr).
inline std::string RunCli(const DemoServer& server, const std::string& args) {
  return RunCommandResult(std::string(SW_BIN_DIR) + "/staffwatch-cli " + args + " --server 127.0.0.1:" +
                          IntToStr(server.Port()) + " --user admin --password admin 2>&1")
      .output;
}

}  // namespace sw::test
