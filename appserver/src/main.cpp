// staffwatch-server: the application server process.
//   staffwatch-server --db sqlite:FILE | postgresql://... [--listen HOST:PORT] [--demo] [--max-rows N]
//                     [--max-connections N] [--db-connections N] [--statement-timeout MS] [--max-frame BYTES]
//                     [--max-packet BYTES] [--max-login-frame BYTES] [--auth-timeout MS] [--idle-timeout MS]
//                     [--max-connections-per-address N] [--login-reserve N] [--drain-timeout MS]
//                     [--log FILE|-|none] [--seed-dir DIR] [--init-only]
//                     [--session-idle MS] [--session-lifetime MS] [--password-iterations N]
//                     [--login-delay MS] [--login-free-failures N] [--login-lockout-after N]
//                     [--login-lockout MS] [--sql-write-functions CODE,...] [--max-value BYTES]
//                     [--pg-client-role NAME] [--pg-allow-superuser] [--tls-cert FILE --tls-key FILE]
//                     [--trust-position-from ADDRESS[,ADDRESS...]]
// Prints "listening on HOST:PORT" once it serves (port 0 picks a free port). On SIGTERM or SIGINT it stops
// accepting, lets the calls in progress send their replies (for at most the drain timeout) and exits.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "sw/appserver/AppServer.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dispatch/TcpServer.h"

namespace {

// Printed to standard error, both for --help and after any argument error.
void Usage() {
  std::cerr
      << "usage: staffwatch-server --db sqlite:FILE|postgresql://... [--listen HOST:PORT] [--demo]\n"
         "                         [--max-rows N] [--max-connections N] [--db-connections N]\n"
         "                         [--statement-timeout MS] [--max-frame BYTES] [--max-packet BYTES]\n"
         "                         [--max-login-frame BYTES] [--auth-timeout MS] [--idle-timeout MS]\n"
         "                         [--max-connections-per-address N] [--login-reserve N]\n"
         "                         [--drain-timeout MS] [--log FILE|-|none]\n"
         "                         [--session-idle MS] [--session-lifetime MS] [--password-iterations N]\n"
         "                         [--login-delay MS] [--login-free-failures N] [--login-lockout-after N]\n"
         "                         [--login-lockout MS] [--seed-dir DIR] [--init-only]\n"
         "                         [--sql-write-functions CODE,...] [--max-value BYTES]\n"
         "                         [--pg-client-role NAME] [--pg-allow-superuser]\n"
         "                         [--tls-cert FILE --tls-key FILE]\n"
         "                         [--trust-position-from ADDRESS[,ADDRESS...]]\n";
}

// Parses the text as a 64-bit integer and accepts only values from min to max inclusive. The error
// names the option, the range and the text as given, so "--max-rows -5" fails against min 0.
std::int64_t Number(const std::string& name, const std::string& text, std::int64_t min, std::int64_t max) {
  const auto v = sw::TryStrToInt64(text);
  if (!v || *v < min || *v > max)
    throw sw::Error(name + " needs a number from " + sw::IntToStr(min) + " to " + sw::IntToStr(max) +
                    ", got \"" + text + "\"");
  return *v;
}

}  // namespace

int main(int argc, char** argv) {
  sw::appserver::AppServerOptions options;
  sw::ServerOptions net;
  net.address = "127.0.0.1";
  net.port = 7411;
  bool initOnly = false;
  std::string db;
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // Consumes the next argument and advances i past it, so the loop does not read it as an
      // option. An option that comes last without its value is an error.
      auto value = [&]() -> std::string {
        if (i + 1 >= args.size()) throw sw::Error(a + " needs a value");
        return args[++i];
      };
      if (a == "--db") {
        db = value();
      } else if (a == "--listen") {
        const std::string v = value();
        // The last colon separates the port, so "::1:8080" gives the address "::1" and port 8080.
        // The port must lie between 0 and 65535.
        const auto colon = v.rfind(':');
        if (colon == std::string::npos) throw sw::Error("--listen needs HOST:PORT");
        net.address = v.substr(0, colon);
        net.port = static_cast<int>(Number("--listen", v.substr(colon + 1), 0, 65535));
      } else if (a == "--demo") {
        options.demo = true;
      } else if (a == "--max-rows") {
        options.maxRows = static_cast<std::size_t>(Number(a, value(), 0, 100000000));
      } else if (a == "--max-connections") {
        net.maxConnections = static_cast<std::size_t>(Number(a, value(), 1, 100000));
      } else if (a == "--db-connections") {
        options.dbConnections = static_cast<std::size_t>(Number(a, value(), 1, 1000));
      } else if (a == "--statement-timeout") {
        options.statementTimeout = std::chrono::milliseconds(Number(a, value(), 0, 86400000));
      } else if (a == "--max-frame") {
        // The upper bound, 1LL << 31, still fits in the 32-bit frame size.
        net.maxFrameSize = static_cast<std::uint32_t>(Number(a, value(), 1024, 1LL << 31));
      } else if (a == "--max-login-frame") {
        net.maxLoginFrameSize = static_cast<std::uint32_t>(Number(a, value(), 1024, 1LL << 31));
      } else if (a == "--auth-timeout") {
        net.authTimeout = std::chrono::milliseconds(Number(a, value(), 0, 86400000));
      } else if (a == "--idle-timeout") {
        net.idleTimeout = std::chrono::milliseconds(Number(a, value(), 0, 86400000 * 7LL));
      } else if (a == "--max-connections-per-address") {
        net.maxConnectionsPerAddress = static_cast<std::size_t>(Number(a, value(), 0, 100000));
      } else if (a == "--login-reserve") {
        net.loginReserve = static_cast<std::size_t>(Number(a, value(), 0, 100000));
      } else if (a == "--drain-timeout") {
        net.drainTimeout = std::chrono::milliseconds(Number(a, value(), 0, 3600000));
      } else if (a == "--max-packet") {
        options.maxPacket = static_cast<std::size_t>(Number(a, value(), 1024, 1LL << 32));
      } else if (a == "--log") {
        const std::string v = value();
        // "none" becomes an empty file name, and any other value, "-" included, is kept as given.
        options.logFile = v == "none" ? "" : v;
      } else if (a == "--session-idle") {
        options.sessionIdle = std::chrono::milliseconds(Number(a, value(), 100, 30LL * 86400000));
      } else if (a == "--session-lifetime") {
        options.sessionLifetime = std::chrono::milliseconds(Number(a, value(), 100, 365LL * 86400000));
      } else if (a == "--password-iterations") {
        options.passwordIterations = static_cast<int>(
            Number(a, value(), sw::appserver::kMinPasswordIterations, sw::appserver::kMaxPasswordIterations));
      } else if (a == "--login-delay") {
        options.loginThrottle.delay = std::chrono::milliseconds(Number(a, value(), 0, 3600000));
      } else if (a == "--login-free-failures") {
        options.loginThrottle.freeFailures = static_cast<int>(Number(a, value(), 0, 1000));
      } else if (a == "--login-lockout-after") {
        options.loginThrottle.lockoutFailures = static_cast<int>(Number(a, value(), 1, 1000));
      } else if (a == "--login-lockout") {
        options.loginThrottle.lockout = std::chrono::milliseconds(Number(a, value(), 0, 86400000));
      } else if (a == "--sql-write-functions") {
        // The given list replaces the defaults rather than adding to them. Blank entries are
        // skipped, so "A, ,B" yields A and B, trimmed.
        options.sqlWriteFunctions.clear();
        for (const std::string& f : sw::Split(value(), ','))
          if (!sw::Trim(f).empty()) options.sqlWriteFunctions.push_back(sw::Trim(f));
      } else if (a == "--max-value") {
        options.maxValueBytes = static_cast<std::size_t>(Number(a, value(), 1024, 1000000000));
      } else if (a == "--pg-client-role") {
        options.pgClientRole = value();
      } else if (a == "--pg-allow-superuser") {
        options.pgAllowSuperuser = true;
      } else if (a == "--tls-cert") {
        net.tls.certFile = value();
      } else if (a == "--tls-key") {
        net.tls.keyFile = value();
      } else if (a == "--trust-position-from") {
        // There is no clear here, so repeating the option adds more addresses.
        for (const std::string& address : sw::SplitNames(value(), ','))
          options.trustedPositionPeers.push_back(address);
      } else if (a == "--seed-dir") {
        options.seedDir = value();
      } else if (a == "--init-only") {
        initOnly = true;
      } else if (a == "--help" || a == "-h") {
        Usage();
        return 0;
      } else {
        throw sw::Error("unknown option " + a);
      }
    }
    // Checked after the loop, so the order of the options never matters.
    if (db.empty()) throw sw::Error("--db is required");
    // A certificate needs its key and a key needs its certificate; giving just one is an argument
    // error.
    if (net.tls.certFile.empty() != net.tls.keyFile.empty())
      throw sw::Error("--tls-cert and --tls-key go together");
    options.database = db;
  } catch (const sw::Error& e) {
    std::cerr << "staffwatch-server: " << e.what() << "\n";
    Usage();
    return 2;
  }

  // Block the stop signals in every thread; the main thread waits for them below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // The mask is set before the server starts any thread, and new threads inherit it. The stop
  // signals therefore reach only the sigwait below, never a handler on some worker thread.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a peer that has closed its socket then returns an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    sw::appserver::AppServer server(options);
    // Initialize reports whether it created the schema or reused an existing one; the line below
    // prints which.
    const bool created = server.Initialize();
    std::cerr << "staffwatch-server: database " << server.Pool().Connector().Describe()
              << (created ? " (schema created)" : " (schema reused)") << "\n";
    // With --init-only the process ends after database initialisation, without registering calls
    // or listening.
    if (initOnly) return 0;
    sw::Dispatcher dispatcher;
    server.Register(dispatcher);
    sw::TcpServer tcp(dispatcher, net);
    // One write per line, so that lines of several connection threads do not interleave.
    tcp.SetLogHandler([](std::string_view line) {
      std::cerr << ("staffwatch-server: " + std::string(line) + "\n") << std::flush;
    });
    tcp.Start();
    if (net.tls.Enabled())
      std::cerr << "staffwatch-server: TLS 1.3 with the certificate " << net.tls.certFile << "\n";
    // Port() is read after Start, so listening on port 0 prints the port actually bound. std::endl
    // flushes, so a process reading standard output sees the line at once.
    std::cout << "listening on " << net.address << ":" << tcp.Port() << std::endl;
    int sig = 0;
    // Blocks until SIGTERM or SIGINT arrives; the signal number is printed.
    sigwait(&stopSignals, &sig);
    std::cerr << "staffwatch-server: stopping on signal " << sig << "\n";
    // When the try block ends, tcp, the dispatcher and the server are destroyed in the reverse
    // order of their creation.
    tcp.Stop();
  } catch (const std::exception& e) {
    // Failures after parsing exit with 1, apart from the usage errors, which exit with 2.
    std::cerr << "staffwatch-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
