#pragma once
// The demo server for the host tests: staffwatch-server --demo on a free loopback port with a fresh SQLite
// file in a temporary directory, stopped (and the directory removed) when the object goes.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "HostLogin.h"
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

  // Starts the server; false when it is not built.
  // `log` is the server's call log file ("none": no log).
  bool Start(const std::string& name, const std::string& log = "none") {
    const std::string server = std::string(SW_BIN_DIR) + "/staffwatch-server";
    if (!std::filesystem::exists(server)) return false;
    dir_ = std::filesystem::temp_directory_path() / (name + "-" + IntToStr(getpid()));
    std::filesystem::create_directories(dir_);
    port_ = FreePort();
    const std::string db = "sqlite:" + (dir_ / "demo.db").string();
    const std::string listen = "127.0.0.1:" + IntToStr(port_);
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

}  // namespace sw::test
