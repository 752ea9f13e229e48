// The TcpServer against the attacks an untrusted network can make: frames that announce more than they send,
// connections that never log in or sit idle, floods of idle connections, handlers and hooks that throw,
// memory and descriptor exhaustion, and a stop while calls are in progress.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "sw/core/Error.h"
#include "sw/dispatch/RemoteObject.h"
#include "sw/dispatch/TcpServer.h"

namespace sw {
namespace {

using test::CallBytes;
using test::RawClient;

using namespace std::chrono_literals;

constexpr std::int32_t kLogin = 9001;
constexpr std::int32_t kLogout = 9002;
constexpr std::int32_t kEcho = 1;

// A dispatcher whose login call marks the connection logged in and whose logout call clears it, as the
// application server's do, and whose call 1 answers its first argument.
void RegisterLogin(Dispatcher& d) {
  d.Register("Icomm", kLogin, [](CallContext& c, std::vector<Variant>&) {
    c.authenticated = true;
    return Variant(std::int32_t{1});
  });
  d.Register("Icomm", kLogout, [](CallContext& c, std::vector<Variant>&) {
    c.authenticated = false;
    return Variant(std::int32_t{1});
  });
  d.Register("Icomm", kEcho,
             [](CallContext&, std::vector<Variant>& args) { return args.empty() ? Variant() : args[0]; });
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Frames that announce 64 MiB and send little: before login such a length closes the connection at once;
// after it, the buffer grows only with the bytes that came. 50 connections of each kind leave the resident
// memory far below what the announcements add up to (3.2 GiB each), and the server answers a new client
// meanwhile.
TEST(ConnectionLimits, AnnouncedFrameLengthsAllocateNothing) {
  Dispatcher d;
  RegisterLogin(d);
  TcpServer server(d);
  server.Start();
  const std::size_t before = ResidentBytes();
  const std::string announce = FrameHeader(kDefaultMaxFrameSize) + std::string(1024, 'x');

  std::vector<std::unique_ptr<RawClient>> anonymous, loggedIn;
  for (int i = 0; i < 50; ++i) {
    anonymous.push_back(std::make_unique<RawClient>(server.Port()));
    anonymous.back()->Send(announce);
    loggedIn.push_back(std::make_unique<RawClient>(server.Port()));
    ASSERT_TRUE(loggedIn.back()->Call(kLogin).has_value());
    ASSERT_TRUE(loggedIn.back()->Send(announce));
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::size_t closed = 0;
  for (auto& c : anonymous) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    closed += c->ClosedWithin(std::max(left, 1ms)) ? 1 : 0;
  }
  EXPECT_EQ(closed, anonymous.size());
  RemoteObject fresh("127.0.0.1", server.Port(), "Icomm");
  EXPECT_EQ(fresh.Call(kEcho, {"still serving"}), Variant("still serving"));

  // The bound: 64 MiB over what the process held, for 50 buffers that a 64 MiB frame each would have made
  // 3.2 GiB.
  const std::size_t grown = ResidentBytes() - std::min(ResidentBytes(), before);
  EXPECT_LT(grown, 64u << 20) << "resident memory grew by " << (grown >> 20) << " MiB";
  EXPECT_EQ(server.OpenConnections(), 51u);
}

// Before login a connection's frames are small and its time is short; after login the full frame size
// applies; any connection that sends nothing for the idle timeout is closed.
TEST(ConnectionLimits, LoginFrameSizeAndTimeouts) {
  Dispatcher d;
  RegisterLogin(d);
  ServerOptions options;
  options.maxLoginFrameSize = 64 * 1024;
  options.authTimeout = 300ms;
  options.idleTimeout = 2s;
  TcpServer server(d, options);
  server.Start();
  const std::string large(200 * 1024, 'l');

  struct Case {
    const char* name;
    std::function<bool(RawClient&)> act;  // what the client does; false: a step failed
    bool closed;                          // the server closes the connection within the bound
  };
  const Case cases[] = {
      {"never logs in", [](RawClient&) { return true; }, true},
      {"calls but never logs in",
       [](RawClient& c) {
         return c.Call(kEcho, {{Variant("x"), false}}).has_value();
       },
       true},
      {"trickles a frame without logging in",
       [](RawClient& c) {
         const std::string call = CallBytes(kEcho, {{Variant(std::string(1000, 't')), false}});
         for (char b : call.substr(0, 200)) {
           if (!c.Send(std::string_view(&b, 1))) return true;
           std::this_thread::sleep_for(5ms);
         }
         return true;
       },
       true},
      {"large frame before login",
       [&](RawClient& c) {
         c.Send(CallBytes(kEcho, {{Variant(large), false}}));  // the server may close before it has all
         return true;
       },
       true},
      {"logs in, then large frames",
       [&](RawClient& c) {
         auto login = c.Call(kLogin);
         auto echo = c.Call(kEcho, {{Variant(large), false}});
         return login && echo && echo->result == Variant(large);
       },
       false},
      {"logs in, then idles", [](RawClient& c) { return c.Call(kLogin).has_value(); }, true},
      {"logs in and out, then idles",
       [](RawClient& c) { return c.Call(kLogin).has_value() && c.Call(kLogout).has_value(); }, true},
  };
  for (const Case& c : cases) {
    RawClient client(server.Port());
    EXPECT_TRUE(c.act(client)) << c.name;
    if (c.closed) {
      EXPECT_TRUE(client.ClosedWithin(10s)) << c.name;
    } else {
      // Well past the time to log in, the logged-in connection still answers.
      std::this_thread::sleep_for(600ms);
      auto echo = client.Call(kEcho, {{Variant("alive"), false}});
      EXPECT_TRUE(echo && echo->result == Variant("alive")) << c.name;
    }
  }
}

// 2,000 connections that send nothing, from 20 client addresses, cannot take the places of a client that
// logs in: the per-address limit refuses most, and a new connection takes the place of the one that has
// waited longest to log in. Logged-in connections are never displaced.
TEST(ConnectionLimits, IdleConnectionsDoNotLockOutALegitimateClient) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  const rlim_t wanted = 6000;  // the idle clients' sockets, the server's and some spare
  if (files.rlim_cur < wanted) {
    files.rlim_cur = std::min(wanted, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  const int idleCount = files.rlim_cur >= wanted ? 2000 : static_cast<int>(files.rlim_cur / 3);
  RecordProperty("idle_connections", idleCount);

  Dispatcher d;
  RegisterLogin(d);
  ServerOptions options;
  options.maxConnections = 1000;
  options.maxConnectionsPerAddress = 100;
  options.loginReserve = 100;
  options.authTimeout = 60s;  // none of them ends by the timeout during the test
  TcpServer server(d, options);
  server.Start();

  // A logged-in client from before the flood.
  RemoteObject earlier("127.0.0.1", server.Port(), "Icomm");
  earlier.Call(kLogin, {});

  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < idleCount; ++i) {
    const std::string source = "127.0.1." + std::to_string(1 + i % 20);
    idle.push_back(std::make_unique<RawClient>(server.Port(), source.c_str()));
  }
  ASSERT_TRUE(WaitFor(
      [&] { return server.AcceptedConnections() >= static_cast<std::uint64_t>(idleCount) + 1; }, 60s));

  RemoteObject legitimate("127.0.0.1", server.Port(), "Icomm");
  EXPECT_EQ(legitimate.Call(kLogin, {}), Variant(std::int32_t{1}));
  EXPECT_EQ(legitimate.Call(kEcho, {"served"}), Variant("served"));
  EXPECT_EQ(earlier.Call(kEcho, {"still served"}), Variant("still served"));
  EXPECT_LE(server.OpenConnections(), options.maxConnections);
}

// Whatever a handler or a hook throws — std::bad_alloc, an exception of no standard type — ends at most the
// connection it happened on; the process and the other connections go on.
TEST(ConnectionLimits, ExceptionsEndOnlyTheirConnection) {
  Dispatcher d;
  RegisterLogin(d);
  d.Register("Icomm", 2, [](CallContext&, std::vector<Variant>&) -> Variant { throw std::bad_alloc(); });
  d.Register("Icomm", 3, [](CallContext&, std::vector<Variant>&) -> Variant { throw 42; });
  std::mutex logMutex;  // before the server, which may log until it is destroyed
  std::vector<std::string> log;
  TcpServer server(d);
  server.SetLogHandler([&](std::string_view line) {
    std::lock_guard lock(logMutex);
    log.emplace_back(line);
  });
  server.SetDisconnectHandler([](std::uint64_t) { throw std::bad_alloc(); });
  server.Start();
  RemoteObject other("127.0.0.1", server.Port(), "Icomm");
  other.Call(kLogin, {});

  for (std::int32_t number : {2, 3}) {
    RemoteObject victim("127.0.0.1", server.Port(), "Icomm");
    EXPECT_THROW(victim.Call(number, {}), Error) << number;
    EXPECT_EQ(other.Call(kEcho, {"on"}), Variant("on")) << number;
  }
  // Connections that end run the throwing disconnect handler on their own thread.
  for (int i = 0; i < 3; ++i) RemoteObject("127.0.0.1", server.Port(), "Icomm").Call(kEcho, {});
  ASSERT_TRUE(WaitFor([&] { return server.OpenConnections() == 1; }));
  EXPECT_EQ(other.Call(kEcho, {"on"}), Variant("on"));
  std::lock_guard lock(logMutex);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.front().find("disconnect handler"), std::string::npos) << log.front();
}

// The process's virtual memory size.
std::size_t VirtualBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0;
  statm >> size;
  return size * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A server in a child process, for the tests that change the process's limits: the child runs `limit`, serves
// a dispatcher that `setup` fills and writes its port to the parent; it ends when the parent kills it.
class ChildServer {
 public:
  ChildServer(std::function<void()> limit, ServerOptions options, std::function<void(Dispatcher&)> setup) {
    int fds[2];
    if (::pipe(fds) != 0) throw Error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw Error("fork failed");
    if (pid_ == 0) {
      ::close(fds[0]);
      limit();
      Dispatcher d;
      setup(d);
      TcpServer server(d, options);
      server.Start();
      const int port = server.Port();
      if (::write(fds[1], &port, sizeof port) != sizeof port) ::_exit(3);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    if (::read(fds[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    ::close(fds[0]);
  }
  ~ChildServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  int Port() const { return port_; }
  bool Alive() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  // User and system CPU time of the child so far.
  std::chrono::milliseconds CpuTime() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14) utime = std::stol(f);
      if (i == 15) stime = std::stol(f);
    }
    return std::chrono::milliseconds((utime + stime) * 1000 / ::sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Under a memory limit, logged-in connections that send large frames run the server out of memory: the
// connections whose buffer cannot grow end, the process lives and answers a new client. (Before, the buffer
// took the announced length at once and the std::bad_alloc ended the process.)
TEST(ConnectionLimits, OutOfMemoryEndsOnlyTheConnectionsThatRanIntoIt) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's own address space does not fit a memory limit";
  // 512 MiB more address space than the process has (it inherits whatever the tests before it reserved).
  auto limit = [] {
    ::mallopt(M_ARENA_MAX, 1);  // each further malloc arena would reserve 64 MiB of address space
    const rlim_t bytes = VirtualBytes() + (rlim_t{512} << 20);
    const rlimit r{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &r);
  };
  ChildServer child(limit, ServerOptions{}, RegisterLogin);
  ASSERT_NE(child.Port(), 0);
  // 16 frames of 64 MiB with half their bytes sent: 16 buffers of 64 MiB do not fit into 512 MiB.
  const std::string half(32u << 20, 'm');
  std::vector<std::unique_ptr<RawClient>> clients;
  std::vector<std::thread> senders;
  for (int i = 0; i < 16; ++i) {
    clients.push_back(std::make_unique<RawClient>(child.Port()));
    ASSERT_TRUE(clients.back()->Call(kLogin).has_value());
  }
  for (auto& c : clients)
    senders.emplace_back([&c, &half] { c->Send(FrameHeader(kDefaultMaxFrameSize)) && c->Send(half); });
  for (auto& t : senders) t.join();
  clients.clear();
  ASSERT_TRUE(child.Alive());
  RawClient fresh(child.Port());
  auto echo = fresh.Call(kEcho, {{Variant("alive"), false}});
  ASSERT_TRUE(echo.has_value());
  EXPECT_EQ(echo->result, Variant("alive"));
  EXPECT_TRUE(child.Alive());
}

// With its descriptors used up, the listener waits between failed accepts instead of retrying at once: the
// child spends next to no processor time while the clients it cannot take wait, and takes them once
// descriptors are free again.
TEST(ConnectionLimits, AcceptBacksOffWhenDescriptorsRunOut) {
  ServerOptions options;
  options.authTimeout = 60s;
  auto limit = [] {
    const rlimit r{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &r);
  };
  ChildServer child(limit, options, RegisterLogin);
  ASSERT_NE(child.Port(), 0);
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 80; ++i) held.push_back(std::make_unique<RawClient>(child.Port()));
  std::this_thread::sleep_for(300ms);  // the child accepts what it can and hits its limit
  const auto cpuBefore = child.CpuTime();
  std::this_thread::sleep_for(1s);
  const auto cpu = child.CpuTime() - cpuBefore;
  EXPECT_LT(cpu, 50ms) << "the listener spent " << cpu.count() << " ms of processor time in 1 s";

  held.erase(held.begin(), held.begin() + 40);  // frees descriptors of the child as it sees them close
  auto last = held.back()->Call(kEcho, {{Variant("taken"), false}});  // waited in the backlog
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->result, Variant("taken"));
  EXPECT_TRUE(child.Alive());
}

// Stop lets a call in progress finish and send its reply, then closes; a call not finished within the drain
// timeout loses its reply. The log says how many were drained.
TEST(ConnectionLimits, StopDrainsCallsInProgress) {
  struct Case {
    std::chrono::milliseconds drainTimeout;
    bool replied;
  };
  for (const Case& c : {Case{10s, true}, Case{100ms, false}}) {
    Dispatcher d;
    RegisterLogin(d);
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    d.Register("Icomm", 5, [&entered, released](CallContext&, std::vector<Variant>&) {
      entered.set_value();
      released.wait_for(30s);
      return Variant("saved");
    });
    ServerOptions options;
    options.drainTimeout = c.drainTimeout;
    std::vector<std::string> log;  // before the server, which may log until it is destroyed
    std::mutex logMutex;
    TcpServer server(d, options);
    server.SetLogHandler([&](std::string_view line) {
      std::lock_guard lock(logMutex);
      log.emplace_back(line);
    });
    server.Start();
    RawClient busy(server.Port());
    RawClient idle(server.Port());
    ASSERT_TRUE(idle.Call(kLogin).has_value());
    ASSERT_TRUE(busy.Send(CallBytes(5)));
    entered.get_future().wait();

    auto stopped = std::async(std::launch::async, [&] { return server.Stop(); });
    EXPECT_TRUE(idle.ClosedWithin(10s));
    if (!c.replied) {
      // The drain timeout passes first; the call then returns into a closed connection.
      EXPECT_TRUE(busy.ClosedWithin(10s));
      release.set_value();
    } else {
      release.set_value();
      auto reply = busy.Reply();
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(reply->result, Variant("saved"));
      EXPECT_TRUE(busy.ClosedWithin(10s));
    }
    const DrainReport report = stopped.get();
    // The idle connection's login may still count as in progress: its reply is out, but on a loaded machine
    // its thread can be between sending and ending the call when the stop looks. Such a call is drained;
    // what matters is the busy call, drained or lost.
    EXPECT_GE(report.callsInProgress, 1u);
    EXPECT_LE(report.callsInProgress, 2u);
    EXPECT_EQ(report.callsInProgress - report.callsDrained, c.replied ? 0u : 1u);
    EXPECT_THROW(RawClient{server.Port()}, Error);  // no longer accepting
    std::lock_guard lock(logMutex);
    ASSERT_FALSE(log.empty());
    const std::string logged = std::to_string(report.callsDrained) + " of " +
                               std::to_string(report.callsInProgress) + " calls in progress drained";
    EXPECT_NE(log.back().find(logged), std::string::npos) << log.back();
  }
}

}  // namespace
}  // namespace sw
