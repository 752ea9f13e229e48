/*
 * Keeps the command table that static CliCommand objects fill at start-up, the option helpers that
 * commands use to consume their arguments, and RunCli, which looks up argv[1] and runs that
 * command on the remaining arguments.
 */
#include "Cli.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "sw/core/Error.h"

namespace sw::cli {
namespace {

struct Entry {
  std::string usage, help;
  CliFunction run;
};

// A function-local static is built on first use, so CliCommand objects in other files can register
// in whatever order static initialisation takes; registering a name again replaces the earlier
// entry.
std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> registry;
  return registry;
}

void PrintUsage(std::ostream& out) {
  out << "usage: staffwatch-cli COMMAND [ARGS]\n\ncommands:\n";
  // std::map keeps the commands in alphabetical order.
  for (const auto& [name, e] : Registry()) out << "  " << e.usage << "\n      " << e.help << "\n";
}

}  // namespace

CliCommand::CliCommand(std::string name, std::string usage, std::string help, CliFunction run) {
  Registry()[std::move(name)] = Entry{std::move(usage), std::move(help), std::move(run)};
}

std::string TakeOption(std::vector<std::string>& args, const std::string& name, const std::string& def) {
  // Only the first occurrence is taken, and the option and its value are both erased.
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return def;
  if (it + 1 == args.end()) throw Error("option " + name + " needs a value");
  std::string value = *(it + 1);
  args.erase(it, it + 2);
  return value;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

TlsClientOptions TakeTlsOptions(std::vector<std::string>& args) {
  TlsClientOptions tls;
  tls.caFile = TakeOption(args, "--tls-ca", "");
  tls.pin = TakeOption(args, "--tls-pin", "");
  // TakeFlag is evaluated first, so --tls is always removed from args.
  tls.enabled = TakeFlag(args, "--tls") || !tls.caFile.empty() || !tls.pin.empty();
  return tls;
}

int RunCli(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    PrintUsage(argc < 2 ? err : out);
    return argc < 2 ? kExitUsage : kExitOk;
  }
  auto it = Registry().find(argv[1]);
  if (it == Registry().end()) {
    err << "staffwatch-cli: unknown command '" << argv[1] << "'\n";
    PrintUsage(err);
    return kExitUsage;
  }
  CliContext ctx{std::vector<std::string>(argv + 2, argv + argc), in, out, err};
  try {
    return it->second.run(ctx);
  } catch (const std::exception& e) {
    err << "staffwatch-cli " << argv[1] << ": " << e.what() << "\n";
    // Any exception from a command is reported with the command's name and exits with kExitUsage.
    return kExitUsage;
  }
}

}  // namespace sw::cli
