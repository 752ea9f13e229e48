// Administrators' commands against a running staffwatch-server: login, classdesc, exec-sql (search, through
// the module's entity, is in search.cpp). Each takes --server HOST:PORT (default 127.0.0.1:7411), --user
// CODE,
// --password TEXT and the TLS options (--tls-ca FILE, --tls-pin SHA256, --tls).
#include <ostream>
#include <string>
#include <vector>

#include "Cli.h"
#include "sw/client/AdminClient.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/data/ClassDescDump.h"
#include "sw/data/USysDict.h"

namespace {

using sw::cli::CliContext;

// Connection settings gathered from the options before the command's own arguments are counted.
struct Connection {
  sw::client::HostPort server;
  std::string user;
  std::string password;
  sw::RemoteOptions transport;
};

// Takes the connection options out of args, leaving only positional arguments for the count check
// in Run. Missing options default to kDefaultServer, user "admin" and an empty password.
Connection TakeConnection(std::vector<std::string>& args) {
  Connection c;
  c.server = sw::client::ParseHostPort(sw::cli::TakeOption(args, "--server", sw::client::kDefaultServer));
  c.user = sw::cli::TakeOption(args, "--user", "admin");
  c.password = sw::cli::TakeOption(args, "--password", "");
  c.transport.tls = sw::cli::TakeTlsOptions(args);
  return c;
}

// Accepts 0 through 2147483647; a negative, non-numeric or larger value such as "3000000000"
// throws sw::Error.
std::int32_t ClassArg(const std::string& text) {
  const auto v = sw::TryStrToInt64(text);
  if (!v || *v < 0 || *v > 2147483647) throw sw::Error("CLASS must be a class number, got \"" + text + "\"");
  return static_cast<std::int32_t>(*v);
}

// Runs a command body with usage errors (exit 2) told apart from server refusals (exit 1).
template <class Body>
int Run(CliContext& ctx, const char* name, std::size_t minArgs, std::size_t maxArgs, const char* usage,
        Body body) {
  Connection conn;
  try {
    conn = TakeConnection(ctx.args);
    // Checked after TakeConnection so that options are not counted as positional arguments; for
    // example, classdesc with two positional arguments fails here.
    if (ctx.args.size() < minArgs || ctx.args.size() > maxArgs)
      throw sw::Error(std::string("usage: ") + usage);
  } catch (const sw::Error& e) {
    ctx.err << name << ": " << e.what() << "\n";
    return sw::cli::kExitUsage;
  }
  try {
    // The client is built only after validation, so bad usage never opens a connection; any
    // std::exception from connecting or from the body ends with kExitFailure.
    sw::client::AdminClient client(conn.server, conn.user, conn.password, "", conn.transport);
    return body(client);
  } catch (const std::exception& e) {
    ctx.err << name << ": " << e.what() << "\n";
    return sw::cli::kExitFailure;
  }
}

int RunLogin(CliContext& ctx) {
  return Run(
      ctx, "login", 0, 0,
      "login [--server HOST:PORT] [--user CODE] [--password TEXT] [--tls-ca FILE | --tls-pin SHA256 | --tls]",
      [&](sw::client::AdminClient& c) {
        ctx.out << c.LoginId() << "\n";
        return sw::cli::kExitOk;
      });
}

int RunClassDesc(CliContext& ctx) {
  return Run(ctx, "classdesc", 1, 1, "classdesc CLASS [--server HOST:PORT] [--user CODE] [--password TEXT]",
             [&](sw::client::AdminClient& c) {
               // Parsed inside the body, so an invalid CLASS is caught by Run's second handler and
               // exits with kExitFailure, not kExitUsage.
               const std::int32_t classId = ClassArg(ctx.args[0]);
               sw::TSysClassDesc desc;
               desc.LoadFromVariant(c.ClassDesc(classId), true);
               sw::DumpClassDesc(desc, ctx.out);
               return sw::cli::kExitOk;
             });
}

int RunExecSql(CliContext& ctx) {
  return Run(ctx, "exec-sql", 1, 1, "exec-sql TEXT [--server HOST:PORT] [--user CODE] [--password TEXT]",
             [&](sw::client::AdminClient& c) {
               // Only status 1 counts as success; any other value is printed as failed and exits
               // with kExitFailure.
               const std::int32_t status = c.ExecSql(ctx.args[0]);
               ctx.out << "status " << status << (status == 1 ? " (executed)" : " (failed)") << "\n";
               return status == 1 ? sw::cli::kExitOk : sw::cli::kExitFailure;
             });
}

// Each object pairs a command name, usage, description and handler at namespace scope.
sw::cli::CliCommand regLogin{
    "login",
    "login [--server HOST:PORT] [--user CODE] [--password TEXT] [--tls-ca FILE | --tls-pin SHA256 | --tls]",
    "logs in to staffwatch-server and prints the login id", &RunLogin};
sw::cli::CliCommand regClassDesc{"classdesc", "classdesc CLASS [--server ..] [--user ..] [--password ..]",
                                 "prints the class description the server sends for CLASS", &RunClassDesc};
sw::cli::CliCommand regExecSql{"exec-sql", "exec-sql TEXT [--server ..] [--user ..] [--password ..]",
                               "sends TEXT enciphered with ExecSQL and prints the status", &RunExecSql};

}  // namespace
