// The encrypted transport: calls over TLS 1.3 with the server's certificate checked against a CA file or a
// pinned fingerprint, servers that fail the checks refused with their reason, what a relay on the way sees
// with and without TLS, and the limits of a connection that has not logged in, which hold for the handshake.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CapturingRelay.h"
#include "RawClient.h"
#include "TestCerts.h"
#include "sw/core/Error.h"
#include "sw/dispatch/RemoteObject.h"
#include "sw/dispatch/TcpServer.h"
#include "sw/dispatch/Tls.h"

namespace sw {
namespace {

using namespace std::chrono_literals;
using test::CapturingRelay;
using test::MakeTestCertificates;
using test::RawClient;

constexpr std::int32_t kLogin = 9001;
constexpr std::int32_t kEcho = 1;
constexpr const char* kPassword = "pw-Kx81-secret";
constexpr const char* kToken = "d41d8cd98f00b204e9800998ecf8427e0123456789abcdef";
constexpr const char* kSql = "SELECT PassWord FROM tSysUser WHERE UserCode='admin'";

// A login that hands out a fixed token for the right password and marks the connection logged in, and a call
// that answers its argument.
void RegisterCalls(Dispatcher& d) {
  d.Register("Icomm", kLogin, [](CallContext& c, std::vector<Variant>& args) {
    if (args.size() < 2 || args[1] != Variant(kPassword)) throw Error("wrong password");
    c.authenticated = true;
    return Variant(kToken);
  });
  d.Register("Icomm", kEcho,
             [](CallContext&, std::vector<Variant>& args) { return args.empty() ? Variant() : args.back(); });
}

ServerOptions TlsServer() {
  ServerOptions o;
  o.tls.certFile = MakeTestCertificates().certFile;
  o.tls.keyFile = MakeTestCertificates().keyFile;
  return o;
}

RemoteOptions TlsClient(std::string caFile, std::string pin = {}, std::string serverName = {}) {
  RemoteOptions o;
  o.tls.enabled = true;
  o.tls.caFile = std::move(caFile);
  o.tls.pin = std::move(pin);
  o.tls.serverName = std::move(serverName);
  return o;
}

// Logs in, then makes a call carrying the token and an SQL text.
void LoginAndCall(RemoteObject& icomm) {
  ASSERT_EQ(icomm.Call(kLogin, {"admin", kPassword, ""}), Variant(kToken));
  EXPECT_EQ(icomm.Call(kEcho, {kToken, kSql}), Variant(kSql));
}

// The error of connecting and logging in with these options, empty when it worked.
std::string Refusal(int port, const RemoteOptions& options) {
  try {
    RemoteObject icomm("127.0.0.1", port, "Icomm", options);
    icomm.Call(kLogin, {"admin", kPassword, ""});
    return {};
  } catch (const Error& e) {
    return e.what();
  }
}

TEST(Tls, CallsTravelWhenTheServerPassesTheChecks) {
  Dispatcher d;
  RegisterCalls(d);
  TcpServer server(d, TlsServer());
  server.Start();
  const auto& certs = MakeTestCertificates();
  std::string upperPin;
  for (std::size_t i = 0; i < certs.fingerprint.size(); i += 2)
    upperPin += (i ? ":" : "sha256:") + certs.fingerprint.substr(i, 2);
  for (char& c : upperPin) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    const char* name;
    RemoteOptions options;
  } cases[] = {
      {"CA file", TlsClient(certs.caFile)},
      {"pinned fingerprint", TlsClient("", certs.fingerprint)},
      {"pin written with colons and prefix", TlsClient("", upperPin)},
      {"CA file and pin", TlsClient(certs.caFile, certs.fingerprint)},
      {"CA file, host name", TlsClient(certs.caFile, "", "localhost")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteObject icomm("127.0.0.1", server.Port(), "Icomm", c.options);
    LoginAndCall(icomm);
    // A large reply crosses many records.
    const std::string large(3 << 20, 'q');
    EXPECT_EQ(icomm.Call(kEcho, {large}), Variant(large));
  }
  EXPECT_EQ(CertificateFingerprint(certs.certFile), certs.fingerprint);
}

// Every server that fails a check is refused at connect with the reason, before a password is sent; after
// each, a client with the right settings still logs in.
TEST(Tls, AServerThatFailsTheChecksIsRefused) {
  const auto& certs = MakeTestCertificates();
  Dispatcher d;
  RegisterCalls(d);
  TcpServer tls(d, TlsServer());
  tls.Start();
  TcpServer plain(d);
  plain.Start();
  ServerOptions impostorOptions;
  impostorOptions.tls.certFile = certs.otherCertFile;
  impostorOptions.tls.keyFile = certs.otherKeyFile;
  TcpServer impostor(d, impostorOptions);
  impostor.Start();

  const std::string otherPin = CertificateFingerprint(certs.otherCertFile);
  const struct {
    const char* name;
    int port;
    RemoteOptions options;
    const char* reason;  // part of the error text
  } cases[] = {
      {"certificate of another authority", impostor.Port(), TlsClient(certs.caFile),
       "the server's certificate failed verification"},
      {"our CA file does not hold its authority", tls.Port(), TlsClient(certs.otherCaFile),
       "the server's certificate failed verification"},
      {"pinned fingerprint of another certificate", tls.Port(), TlsClient("", otherPin),
       "does not match the pinned fingerprint"},
      {"impostor against the pin", impostor.Port(), TlsClient("", certs.fingerprint),
       "does not match the pinned fingerprint"},
      {"certificate for other names", tls.Port(), TlsClient(certs.caFile, "", "server.example.org"),
       "the server's certificate failed verification"},
      {"server in clear", plain.Port(), TlsClient(certs.caFile), "does the server speak TLS?"},
      {"malformed pin", tls.Port(), TlsClient("", "12:34"), "not 64 hexadecimal digits"},
      {"unreadable CA file", tls.Port(), TlsClient(certs.dir + "/missing.pem"), "Cannot read the CA file"},
  };
  for (const auto& c : cases) {
    const std::string refusal = Refusal(c.port, c.options);
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.name << ": " << refusal;
    EXPECT_EQ(Refusal(tls.Port(), TlsClient(certs.caFile)), "") << "after " << c.name;
  }
  // A client in clear gets nothing from a TLS server.
  EXPECT_NE(Refusal(tls.Port(), RemoteOptions{}), "");
}

TEST(Tls, ServerRefusesACertificateItCannotUse) {
  const auto& certs = MakeTestCertificates();
  Dispatcher d;
  const struct {
    std::string cert, key;
    const char* reason;
  } cases[] = {
      {certs.certFile, certs.otherKeyFile, "Cannot use the TLS key"},
      {certs.dir + "/missing.pem", certs.keyFile, "Cannot use the TLS certificate"},
      {certs.certFile, certs.dir + "/missing.key", "Cannot use the TLS key"},
  };
  for (const auto& c : cases) {
    ServerOptions o;
    o.tls.certFile = c.cert;
    o.tls.keyFile = c.key;
    TcpServer server(d, o);
    try {
      server.Start();
      ADD_FAILURE() << "started with " << c.cert << " and " << c.key;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// What someone on the way sees of a login and a call: in clear the password, the token and the SQL text
// (which shows the capture works), with TLS none of them.
TEST(Tls, ARelayOnTheWaySeesNoSecretsOverTls) {
  const auto& certs = MakeTestCertificates();
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "TLS" : "in clear");
    Dispatcher d;
    RegisterCalls(d);
    TcpServer server(d, encrypted ? TlsServer() : ServerOptions{});
    server.Start();
    CapturingRelay relay(server.Port());
    {
      RemoteObject icomm("127.0.0.1", relay.Port(), "Icomm",
                         encrypted ? TlsClient(certs.caFile) : RemoteOptions{});
      LoginAndCall(icomm);
    }
    server.Stop();
    const std::string captured = relay.Captured();
    EXPECT_GT(captured.size(), 200u);
    for (const char* secret : {kPassword, kToken, kSql, "tSysUser", "admin"}) {
      const bool seen = captured.find(secret) != std::string::npos;
      EXPECT_EQ(seen, !encrypted) << secret;
    }
  }
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The handshake counts against the time to log in: a client that sends nothing, trickles a hello, sends
// anything but a hello or announces a huge one is closed, and a hundred half-sent hellos hold little memory;
// the server answers a proper client meanwhile.
TEST(Tls, HandshakeIsBoundedLikeTheLogin) {
  Dispatcher d;
  RegisterCalls(d);
  ServerOptions options = TlsServer();
  options.authTimeout = 300ms;
  options.idleTimeout = 2s;
  TcpServer server(d, options);
  server.Start();

  // A TLS record header of a handshake message, announcing `length` bytes.
  auto record = [](std::size_t length) {
    return std::string{0x16, 0x03, 0x01, static_cast<char>(length >> 8), static_cast<char>(length & 0xff)};
  };
  const struct {
    const char* name;
    std::function<void(RawClient&)> act;
  } cases[] = {
      {"sends nothing", [](RawClient&) {}},
      {"trickles a hello",
       [&](RawClient& c) {
         c.Send(record(16000));
         for (int i = 0; i < 100 && c.Send("h"); ++i) std::this_thread::sleep_for(5ms);
       }},
      {"sends a call frame in clear",
       [](RawClient& c) {
         c.Send(test::CallBytes(kEcho, {{Variant("x"), false}}));
       }},
      {"announces the largest record and more",
       [&](RawClient& c) { c.Send(record(0xffff) + std::string(4096, 'x')); }},
      {"sends noise", [](RawClient& c) { c.Send(std::string(4096, '\xff')); }},
  };
  for (const auto& c : cases) {
    RawClient client(server.Port());
    c.act(client);
    EXPECT_TRUE(client.ClosedWithin(10s)) << c.name;
  }

  const std::size_t before = ResidentBytes();
  std::vector<std::unique_ptr<RawClient>> halfHellos;
  for (int i = 0; i < 100; ++i) {
    halfHellos.push_back(std::make_unique<RawClient>(server.Port()));
    halfHellos.back()->Send(record(16000) + std::string(8000, 'h'));
  }
  RemoteObject fresh("127.0.0.1", server.Port(), "Icomm", TlsClient(MakeTestCertificates().caFile));
  LoginAndCall(fresh);
  const std::size_t grown = ResidentBytes() - std::min(ResidentBytes(), before);
  EXPECT_LT(grown, 32u << 20) << "resident memory grew by " << (grown >> 20) << " MiB";
  for (auto& c : halfHellos) EXPECT_TRUE(c->ClosedWithin(10s));
  // The logged-in client outlives the time to log in.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(fresh.Call(kEcho, {"alive"}), Variant("alive"));
}

// Listening beyond the loopback in clear is worth a warning at start; TLS or the loopback is not.
TEST(Tls, ServerWarnsWhenItListensBeyondTheLoopbackInClear) {
  Dispatcher d;
  const struct {
    const char* address;
    bool tls;
    bool warned;
  } cases[] = {{"0.0.0.0", false, true}, {"0.0.0.0", true, false}, {"127.0.0.1", false, false}};
  for (const auto& c : cases) {
    ServerOptions o = c.tls ? TlsServer() : ServerOptions{};
    o.address = c.address;
    TcpServer server(d, o);
    std::vector<std::string> lines;
    server.SetLogHandler([&](std::string_view line) { lines.emplace_back(line); });
    server.Start();
    server.Stop();
    bool warned = false;
    for (const auto& line : lines) warned = warned || line.find("without TLS") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << c.address << (c.tls ? " TLS" : " in clear");
  }
}

}  // namespace
}  // namespace sw
