#include "sw/dispatch/TcpServer.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "FrameSend.h"
#include "TlsChannel.h"
#include "sw/core/Error.h"

namespace sw {

namespace {

class Connection;

// Joins the parts into a line and hands it to the log handler. Logging is what a thread does after an error,
// often out of memory: nothing of it (the line's allocation, the handler) may end the thread that logs.
void WriteLog(const std::function<void(std::string_view)>& log,
              std::initializer_list<std::string_view> parts) noexcept {
  if (!log) return;
  try {
    std::string line;
    for (std::string_view part : parts) line += part;
    log(line);
  } catch (...) {
  }
}

// What connections share with the server that owns them. Every field is guarded by `mutex`, except the
// settings, which are fixed before Start.
struct Hub {
  const Dispatcher* dispatcher = nullptr;
  ServerOptions options;
  SslContextPtr tls;  // set when the server speaks TLS
  std::mutex mutex;
  std::set<std::shared_ptr<Connection>> open;  // connections whose thread runs
  std::vector<std::thread> ended;              // threads of connections that have ended, not yet joined
  std::condition_variable allEnded;            // signalled when `open` becomes empty
  std::function<void(std::uint64_t)> onDisconnect;
  std::function<void(std::string_view)> log;

  // The places: connections counted against the limits (an evicted or drained connection gives its place
  // back before its thread has ended), per client address, and those not logged in, by id (oldest first).
  std::size_t placed = 0;
  std::map<std::string, std::size_t, std::less<>> perAddress;
  std::map<std::uint64_t, std::shared_ptr<Connection>> notLoggedIn;
  std::size_t drained = 0;  // calls that finished and sent their reply while the server stopped

  std::size_t NotLoggedInLimit() const {
    const std::size_t reserve = std::min(options.loginReserve, options.maxConnections - 1);
    return options.maxConnections - reserve;
  }

  // Joins the threads of the connections that have ended (they are at most finishing their last lines).
  void JoinEnded() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex);
      threads.swap(ended);
    }
    for (std::thread& t : threads) t.join();
  }
};

// One client connection, served by a thread of its own: it receives whatever has arrived (a small call and
// its length in one receive), answers every whole call frame, each with one send, and waits in the next
// receive. A call costs the server two system calls, and a call that takes long holds up no other client.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(int fd, std::string address, std::string peer, std::shared_ptr<Hub> hub, std::uint64_t id)
      : fd_(fd), address_(std::move(address)), hub_(std::move(hub)), id_(id), idText_(std::to_string(id)) {
    context_.connectionId = id;
    context_.peer = std::move(peer);
  }
  ~Connection() { CloseSocket(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Takes a place under the limits and starts the thread; false (nothing registered, the socket closed as
  // the connection goes) when its address holds its share already, when no place can be made, or when no
  // thread can be started. Under the hub's lock, so that the thread, which hands its own std::thread to the
  // hub when it ends, finds it assigned.
  bool Launch() {
    std::lock_guard lock(hub_->mutex);
    if (!TakePlace()) return false;
    hub_->open.insert(shared_from_this());
    try {
      thread_ = std::thread([self = shared_from_this()] { self->Run(); });
    } catch (const std::system_error&) {
      hub_->open.erase(shared_from_this());
      GivePlaceBack();
      return false;
    }
    return true;
  }

  // Ends the connection from any thread: a receive or send in progress returns at once, and the thread
  // ends after the call it may be answering.
  void Close() {
    std::lock_guard lock(socketMutex_);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }

  // The first step of a stop: a connection between calls is closed at once; one answering a call sends its
  // reply first and then ends. True when a call was in progress.
  bool BeginDrain() {
    std::lock_guard lock(socketMutex_);
    draining_ = true;
    if (!busy_ && fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    return busy_;
  }

 private:
  // Under the hub's lock. A connection that has not logged in may take the place of the one that has waited
  // longest to log in, when those would otherwise take more than their share or the server is full.
  bool TakePlace() {
    Hub& h = *hub_;
    const ServerOptions& o = h.options;
    auto sameAddress = h.perAddress.find(address_);
    if (o.maxConnectionsPerAddress > 0 && sameAddress != h.perAddress.end() &&
        sameAddress->second >= o.maxConnectionsPerAddress)
      return false;
    if (h.placed >= o.maxConnections || h.notLoggedIn.size() >= h.NotLoggedInLimit()) {
      if (h.notLoggedIn.empty()) return false;
      std::shared_ptr<Connection> oldest = h.notLoggedIn.begin()->second;
      oldest->GivePlaceBack();
      oldest->Close();
    }
    ++h.placed;
    ++h.perAddress[address_];
    h.notLoggedIn.emplace(id_, shared_from_this());
    placed_ = true;
    return true;
  }

  // Under the hub's lock; once per connection.
  void GivePlaceBack() {
    if (!placed_) return;
    Hub& h = *hub_;
    placed_ = false;
    --h.placed;
    if (auto it = h.perAddress.find(address_); it != h.perAddress.end() && --it->second == 0)
      h.perAddress.erase(it);
    h.notLoggedIn.erase(id_);
  }

  // Records a login or logout of the handler: a logged-in connection no longer waits under the limits of
  // those that have not logged in; one that logged out waits again, with a new time to log in.
  void SetLoggedIn(bool loggedIn) {
    loggedIn_ = loggedIn;
    loginDeadline_ = std::chrono::steady_clock::now() + hub_->options.authTimeout;
    armedIdle_ = false;
    std::lock_guard lock(hub_->mutex);
    if (!placed_) return;
    if (loggedIn)
      hub_->notLoggedIn.erase(id_);
    else
      hub_->notLoggedIn.emplace(id_, shared_from_this());
  }

  void Run() {
    pthread_setname_np(pthread_self(), "sw-connection");
    try {
      Serve();
      if (tls_) tls_->Close();
    } catch (const std::exception& e) {
      WriteLog(hub_->log, {"connection ", idText_, " (", context_.peer, ") ended: ", e.what()});
    } catch (...) {
      WriteLog(hub_->log, {"connection ", idText_, " (", context_.peer, ") ended by an error"});
    }
    CloseSocket();
    std::function<void(std::uint64_t)> onDisconnect;
    {
      std::lock_guard lock(hub_->mutex);
      GivePlaceBack();
      hub_->ended.push_back(std::move(thread_));
      hub_->open.erase(shared_from_this());
      if (hub_->open.empty()) hub_->allEnded.notify_all();
      onDisconnect = hub_->onDisconnect;
    }
    if (!onDisconnect) return;
    try {
      onDisconnect(id_);
    } catch (const std::exception& e) {
      WriteLog(hub_->log, {"disconnect handler of connection ", idText_, " failed: ", e.what()});
    } catch (...) {
      WriteLog(hub_->log, {"disconnect handler of connection ", idText_, " failed"});
    }
  }

  void CloseSocket() {
    std::lock_guard lock(socketMutex_);
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
  }

  // Answers every call frame that is wholly buffered, then receives more. The buffer grows with the bytes
  // that arrive (never to the length a frame announces) and shrinks back once a large frame is answered.
  // Returns when the client closes, the connection is closed, fails or times out, or a frame cannot be read
  // on from.
  void Serve() {
    const ServerOptions& o = hub_->options;
    loginDeadline_ = std::chrono::steady_clock::now() + o.authTimeout;
    // The handshake comes first and counts against the time to log in; OpenSSL bounds what it buffers.
    if (hub_->tls) {
      tls_ = std::make_unique<TlsChannel>(hub_->tls.get(), fd_);
      const auto deadline = Deadline();
      if (!deadline || tls_->Accept(*deadline) != TlsChannel::Status::ok) return;
    }
    for (;;) {
      std::size_t need = kFrameHeaderSize;
      while (end_ - begin_ >= kFrameHeaderSize) {
        std::uint8_t header[kFrameHeaderSize];
        std::memcpy(header, in_.data() + begin_, kFrameHeaderSize);
        std::uint32_t length = 0;
        try {
          length = ParseFrameHeader(
              header, loggedIn_ ? o.maxFrameSize : std::min(o.maxLoginFrameSize, o.maxFrameSize));
        } catch (const Error&) {
          return;  // an oversized or empty length leaves no way to find the next frame
        }
        const std::size_t frame = kFrameHeaderSize + length;
        if (end_ - begin_ < frame) {
          need = frame;
          break;
        }
        const std::string_view body(in_.data() + begin_ + kFrameHeaderSize, length);
        begin_ += frame;
        if (!Answer(body)) return;
      }
      Reserve(need);
      if (!Receive()) return;
    }
  }

  // Receives what has arrived into the buffer's free room (waiting for at least one byte); false when the
  // connection is closed, fails, or no byte came within the time allowed.
  bool Receive() {
    if (tls_) {
      const auto deadline = Deadline();
      std::size_t got = 0;
      if (!deadline ||
          tls_->Read(in_.data() + end_, in_.size() - end_, got, *deadline) != TlsChannel::Status::ok)
        return false;
      end_ += got;
      return true;
    }
    if (!ArmTimeouts()) return false;
    for (;;) {
      const ssize_t n = ::recv(fd_, in_.data() + end_, in_.size() - end_, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      end_ += static_cast<std::size_t>(n);
      return true;
    }
  }

  // The time the next receive or send may take: before login the time left to log in (nullopt when it has
  // run out), after it the idle timeout; zero: no limit.
  std::optional<std::chrono::milliseconds> NextLimit() const {
    const ServerOptions& o = hub_->options;
    std::chrono::milliseconds limit = o.idleTimeout;
    if (!loggedIn_ && o.authTimeout.count() > 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(loginDeadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      if (limit.count() == 0 || left < limit) limit = left;
    }
    return limit;
  }

  // NextLimit as a deadline for the TLS channel, which waits in poll (a socket time limit would count per
  // receive, and one TLS step may receive many times).
  std::optional<TlsChannel::Clock::time_point> Deadline() const {
    const auto limit = NextLimit();
    if (!limit) return std::nullopt;
    if (limit->count() == 0) return TlsChannel::Clock::time_point::max();
    return TlsChannel::Clock::now() + *limit;
  }

  // Sets the socket's time limits for the next receive and send: before login the time left to log in (false
  // when it has run out), after it the idle timeout (set once).
  bool ArmTimeouts() {
    if (armedIdle_) return true;
    const auto limit = NextLimit();
    if (!limit) return false;
    armedIdle_ = loggedIn_ || hub_->options.authTimeout.count() == 0;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(limit->count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>(limit->count() % 1000 * 1000);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return true;
  }

  // Room to receive into: the unread bytes move to the front (an emptied buffer that a large frame grew is
  // released), and a full buffer grows towards the `frame` bytes it must hold, at most doubling, so that it
  // never holds much more than what has arrived.
  void Reserve(std::size_t frame) {
    if (begin_ == end_) {
      begin_ = end_ = 0;
      if (in_.size() > kFrameBufferKeep && frame <= kFrameBufferKeep) std::string().swap(in_);
    } else if (begin_ > 0) {
      std::memmove(in_.data(), in_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (in_.size() < kFrameBufferKeep) in_.resize(kFrameBufferKeep);
    if (end_ == in_.size() && in_.size() < frame) in_.resize(std::min(frame, in_.size() * 2));
  }

  // Dispatches one call and sends its reply. True when the connection reads on; false when the reply could
  // not be sent, the call was malformed (its fault reply is sent, then the connection closes) or the server
  // is stopping (a call not yet begun is not begun; one that was gets its reply).
  bool Answer(std::string_view body) {
    {
      std::lock_guard lock(socketMutex_);
      if (draining_) return false;
      busy_ = true;
    }
    ReplyFrame reply;
    bool closeAfter = false;
    try {
      context_.authenticated = loggedIn_;
      reply = hub_->dispatcher->Dispatch(DecodeCall(body), context_);
    } catch (const std::exception& e) {
      reply = ReplyFrame::Fault(0, e.what());
      closeAfter = true;
    }
    if (context_.authenticated != loggedIn_) SetLoggedIn(context_.authenticated);
    // The reply is encoded into the connection's reply buffer, which keeps its capacity from call to call.
    try {
      out_ = EncodeReply(reply, std::move(out_));
    } catch (const std::exception& e) {
      out_ = EncodeReply(
          ReplyFrame::Fault(reply.requestId, std::string("Cannot encode the reply: ") + e.what()));
    }
    if (out_.size() > hub_->options.maxFrameSize)
      out_ = EncodeReply(ReplyFrame::Fault(reply.requestId, "The reply exceeds the frame limit"));
    const bool sent = SendAll(FrameHeader(out_.size()), out_);
    ResetFrameBuffer(out_);
    bool draining = false;
    {
      std::lock_guard lock(socketMutex_);
      busy_ = false;
      draining = draining_;
    }
    if (draining && sent) {
      std::lock_guard lock(hub_->mutex);
      ++hub_->drained;
    }
    return sent && !closeAfter && !draining;
  }

  // Sends the header and the payload, blocking until the socket has taken every byte (or the send time limit
  // passes).
  bool SendAll(std::string_view header, std::string_view payload) {
    if (tls_) {
      const auto deadline = Deadline();
      return deadline && WriteFrame(*tls_, header, payload, tlsScratch_, *deadline) == TlsChannel::Status::ok;
    }
    std::size_t sent = 0;
    const std::size_t total = header.size() + payload.size();
    while (sent < total) {
      const ssize_t n = SendFrameRest(fd_, header, payload, sent, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::mutex socketMutex_;  // between Close() and BeginDrain() from other threads and the socket's closing
  int fd_;
  bool busy_ = false;      // answering a call; under socketMutex_
  bool draining_ = false;  // the server is stopping; under socketMutex_
  std::string address_;    // the client's address, without the port
  std::shared_ptr<Hub> hub_;
  std::uint64_t id_;
  std::string idText_;   // for the log, made before it is needed
  bool placed_ = false;  // counted against the limits; under the hub's lock
  std::thread thread_;
  CallContext context_;  // kept from call to call: the peer, the id and the login state go in every call
  bool loggedIn_ = false;
  bool armedIdle_ = false;  // the socket's time limits are the idle timeout
  std::chrono::steady_clock::time_point loginDeadline_;
  std::string in_;  // received bytes; [begin_, end_) not yet answered
  std::size_t begin_ = 0, end_ = 0;
  std::string out_;
  std::unique_ptr<TlsChannel> tls_;  // over fd_ when the server speaks TLS (from the start of Serve)
  std::string tlsScratch_;           // a small frame joined with its header, sent as one record
};

}  // namespace

struct TcpServer::Impl {
  std::shared_ptr<Hub> hub = std::make_shared<Hub>();
  // The listener's own loop and thread; connections are served by threads of their own.
  std::unique_ptr<asio::io_context> io;
  std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> retry;  // the pause after a failed accept
  std::chrono::milliseconds retryDelay{0};
  std::thread acceptThread;
  std::atomic<std::uint64_t> accepted{0};
  std::atomic<bool> running{false};
  int port = 0;

  const ServerOptions& Options() const { return hub->options; }

  void Accept() {
    acceptor->async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
      // Once Stop has closed the listener, a connection whose accept had already completed is dropped too.
      if (!acceptor->is_open() || ec == asio::error::operation_aborted) return;
      hub->JoinEnded();
      if (ec && ec != asio::error::connection_aborted) return Pause(ec);
      retryDelay = std::chrono::milliseconds(0);
      if (!ec) {
        try {
          Admit(std::move(socket));
        } catch (const std::exception& e) {
          WriteLog(hub->log, {"cannot take a connection: ", e.what()});
        }
      }
      Accept();
    });
  }

  // A failed accept (out of descriptors, of memory) would fail again at once: the listener waits, from 10 ms
  // doubling up to a second, and says so once per run of failures. It must not end the listener either.
  void Pause(const std::error_code& ec) {
    if (retryDelay.count() == 0) {
      WriteLog(hub->log, {"accept failed: ", ec.message(), "; retrying after growing pauses"});
      retryDelay = std::chrono::milliseconds(10);
    } else {
      retryDelay = std::min<std::chrono::milliseconds>(retryDelay * 2, std::chrono::seconds(1));
    }
    retry->expires_after(retryDelay);
    retry->async_wait([this](std::error_code waitError) {
      if (waitError || !acceptor->is_open()) return;
      Accept();
    });
  }

  // Takes the accepted socket out of the listener's loop (its thread blocks on it instead) and starts its
  // connection; one that finds no place is closed at once.
  void Admit(asio::ip::tcp::socket socket) {
    std::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    std::string address, peer;
    auto remote = socket.remote_endpoint(ignored);
    if (!ignored) {
      address = remote.address().to_string();
      peer = address + ":" + std::to_string(remote.port());
    }
    std::error_code ec;
    const int fd = socket.release(ec);
    if (ec) return;
    // A plain connection blocks on its socket; a TLS one waits in poll for every step.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, hub->tls ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0) {
      ::close(fd);
      return;
    }
    // The connection owns the descriptor from here: one refused, or whose thread cannot start, closes it.
    std::make_shared<Connection>(fd, std::move(address), std::move(peer), hub, ++accepted)->Launch();
  }
};

TcpServer::TcpServer(const Dispatcher& dispatcher, ServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->hub->options = std::move(options);
  if (impl_->hub->options.maxConnections == 0) impl_->hub->options.maxConnections = 1;
  impl_->hub->dispatcher = &dispatcher;
}

TcpServer::~TcpServer() {
  Stop();
}

void TcpServer::Start() {
  Impl& d = *impl_;
  if (d.running) return;
  if (d.Options().port < 0 || d.Options().port > 65535)
    throw Error("Cannot listen on port " + std::to_string(d.Options().port) + ": out of range");
  std::error_code ec;
  asio::ip::address address = asio::ip::make_address(d.Options().address, ec);
  if (ec) throw Error("Cannot listen on " + d.Options().address + ": " + ec.message());
  asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(d.Options().port));
  d.hub->tls.reset();
  if (d.Options().tls.Enabled()) d.hub->tls = MakeServerTlsContext(d.Options().tls);
  d.io = std::make_unique<asio::io_context>(1);
  auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(*d.io);
  acceptor->open(endpoint.protocol(), ec);
  if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw Error("Cannot listen on " + d.Options().address + ":" + std::to_string(d.Options().port) + ": " +
                ec.message());
  d.port = acceptor->local_endpoint().port();
  if (!d.hub->tls && !address.is_loopback())
    WriteLog(d.hub->log, {"warning: listening on ", d.Options().address, ":", std::to_string(d.port),
                          " without TLS: passwords, login ids, SQL and data cross the network in clear"});
  d.acceptor = std::move(acceptor);
  d.retry = std::make_unique<asio::steady_timer>(*d.io);
  d.retryDelay = std::chrono::milliseconds(0);
  d.Accept();
  d.acceptThread = std::thread([&io = *d.io] {
    pthread_setname_np(pthread_self(), "sw-listener");
    io.run();
  });
  d.running = true;
}

DrainReport TcpServer::Stop() {
  Impl& d = *impl_;
  DrainReport report;
  if (!d.running) return report;
  // The listener is closed on its own loop, whose run() then returns; only then are the connections drained,
  // so that none accepted meanwhile is missed.
  asio::post(*d.io, [&d] {
    std::error_code ignored;
    d.acceptor->close(ignored);
    d.retry->cancel();
  });
  d.acceptThread.join();
  d.retry.reset();
  d.acceptor.reset();
  d.io.reset();

  // Connections between calls close now; those answering a call send its reply first, for at most the drain
  // timeout. Then whatever is left is closed (a reply not yet sent is lost) and every thread is joined: a
  // call still running returns first.
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(d.hub->mutex);
    open.assign(d.hub->open.begin(), d.hub->open.end());
    d.hub->drained = 0;
  }
  report.connectionsClosed = open.size();
  for (auto& c : open) report.callsInProgress += c->BeginDrain() ? 1 : 0;
  open.clear();
  {
    std::unique_lock lock(d.hub->mutex);
    d.hub->allEnded.wait_for(lock, d.Options().drainTimeout, [&] { return d.hub->open.empty(); });
  }
  CloseAllConnections();
  {
    std::unique_lock lock(d.hub->mutex);
    d.hub->allEnded.wait(lock, [&] { return d.hub->open.empty(); });
    report.callsDrained = d.hub->drained;
  }
  d.hub->JoinEnded();
  d.running = false;
  const std::size_t lost = report.callsInProgress - report.callsDrained;
  WriteLog(d.hub->log, {"stopped: ", std::to_string(report.callsDrained), " of ",
                        std::to_string(report.callsInProgress), " calls in progress drained (replies sent), ",
                        std::to_string(report.connectionsClosed), " connections closed",
                        lost == 0 ? "" : "; replies not sent (drain timeout, or the client was gone): ",
                        lost == 0 ? "" : std::to_string(lost)});
  return report;
}

bool TcpServer::IsRunning() const {
  return impl_->running;
}

int TcpServer::Port() const {
  return impl_->port;
}

std::size_t TcpServer::OpenConnections() const {
  std::lock_guard lock(impl_->hub->mutex);
  return impl_->hub->open.size();
}

std::uint64_t TcpServer::AcceptedConnections() const {
  return impl_->accepted;
}

void TcpServer::CloseAllConnections() {
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(impl_->hub->mutex);
    open.assign(impl_->hub->open.begin(), impl_->hub->open.end());
  }
  for (auto& c : open) c->Close();
}

void TcpServer::SetDisconnectHandler(std::function<void(std::uint64_t)> handler) {
  std::lock_guard lock(impl_->hub->mutex);
  impl_->hub->onDisconnect = std::move(handler);
}

void TcpServer::SetLogHandler(std::function<void(std::string_view)> handler) {
  std::lock_guard lock(impl_->hub->mutex);
  impl_->hub->log = std::move(handler);
}

}  // namespace sw
