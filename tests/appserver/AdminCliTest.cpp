// staffwatch-cli's server commands against a real server: output and exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <string>

#include "TestCerts.h"
#include "TestSupport.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

// Holds the CLI's exit code, or -1 when the process did not exit normally (for example when a
// signal ended it), and everything it wrote to stdout and stderr.
struct CliRun {
  int code;
  std::string out;
};

// Runs the binary through the shell with stderr folded into stdout, so error messages land in out
// too; args are pasted in unquoted, so each case quotes its own SQL for the shell.
CliRun Cli(const std::string& args) {
  const std::string cmd = std::string(SW_BIN_DIR) + "/staffwatch-cli " + args + " 2>&1";
  CliRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p) != nullptr) r.out += buf.data();
  // pclose returns the wait status of the shell; WIFEXITED/WEXITSTATUS turn it into the exit code.
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The cases run in order against one server and share its database: the second search finds one
// inactive user fewer only because the exec-sql before it deleted user 5, so reordering the cases
// breaks the expected counts.
TEST(AdminCli, CommandsAgainstTheDemoServer) {
  test::ServerProcess server("sqlite:" + test::MakeTempDir("cli") + "/db.sqlite", {"--demo"});
  const std::string auth = " --server " + server.Address() + " --user admin --password admin";
  struct Case {
    std::string args;
    int code;
    std::string expected;  // a piece of the output
  };
  // Exit codes as the cases show them: 0 for success, 1 for a failure reported by the server or a
  // check, 2 for a bad command line (usage text, malformed address); an expected "" matches any
  // output, since find("") is 0.
  const Case cases[] = {
      {"login" + auth, 0, ""},
      {"classdesc 2002" + auth, 0, "ClassCaption=\"用户\""},
      {"search 2002 \"IsActive='0' \"" + auth, 0, "(2 of 2 rows)"},
      {"search 2001" + auth, 0, "系统管理员"},
      {"exec-sql \"Delete From tUsrUser Where UserId = 5 and IsActive='0'\"" + auth, 0, "status 1"},
      {"search 2002 \"IsActive='0' \"" + auth, 0, "(1 of 1 rows)"},
      {"exec-sql \"Delete From nowhere\"" + auth, 1, "status 0"},
      {"classdesc 424242" + auth, 1, "@类号 424242 没有定义。"},
      {"login --server " + server.Address() + " --user admin --password wrong", 1, "用户编码或口令错误。"},
      {"classdesc" + auth, 2, "usage"},
      {"classdesc abc" + auth, 1, "class number"},
      {"login --server nowhere", 2, "HOST:PORT"},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
  }
  // A separate login prints only the token; trimmed of its newline, it must be exactly 48
  // lowercase hex digits.
  const std::string token = Trim(Cli("login" + auth).out);
  EXPECT_EQ(token.size(), 48u) << "login prints the login id, a token";
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
}

// Over TLS the commands name the server's CA file or pin its certificate; a server that fails the check is
// refused with the reason, before the password is sent.
TEST(AdminCli, CommandsOverTlsCheckTheServer) {
  const auto& certs = sw::test::MakeTestCertificates();
  test::ServerProcess server("sqlite:" + test::MakeTempDir("cli-tls") + "/db.sqlite",
                             {"--demo", "--tls-cert", certs.certFile, "--tls-key", certs.keyFile});
  const std::string auth = " --server " + server.Address() + " --user admin --password admin";
  // Pinning works with and without the "sha256:" prefix, which cert-fingerprint prints; 64 zeros
  // is well formed but wrong; login with neither option fails against a TLS server.
  const struct {
    std::string args;
    int code;
    std::string expected;  // a piece of the output
  } cases[] = {
      {"login --tls-ca " + certs.caFile + auth, 0, ""},
      {"login --tls-pin sha256:" + certs.fingerprint + auth, 0, ""},
      {"search 2002 \"IsActive='0' \" --tls-ca " + certs.caFile + auth, 0, "(2 of 2 rows)"},
      {"classdesc 2002 --tls-pin " + certs.fingerprint + auth, 0, "ClassCaption=\"用户\""},
      {"login --tls-ca " + certs.otherCaFile + auth, 1, "the server's certificate failed verification"},
      {"login --tls-pin " + std::string(64, '0') + auth, 1, "does not match the pinned fingerprint"},
      {"search 2002 --tls-ca " + certs.otherCaFile + auth, 1, "failed verification"},
      {"login" + auth, 1, "failed"},
      {"cert-fingerprint " + certs.certFile, 0, "sha256:" + certs.fingerprint},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
}  // namespace sw::appserver
