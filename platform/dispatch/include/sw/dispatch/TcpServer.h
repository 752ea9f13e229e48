#pragma once
// A TCP server for a Dispatcher: accepts connections on an address and port (port 0 picks a free one), reads
// call frames, dispatches each and writes its reply. The listener runs on a thread of its own, and every
// accepted connection is served by a thread of its own, which blocks on its socket: it receives, answers the
// calls in order and sends each reply, so a call costs the server one receive and one send, and a call that
// takes long holds up no other client. A malformed call frame gets a fault reply and closes that connection;
// an oversized length closes it at once; other clients are not affected.
//
// The port faces an untrusted network, so a connection is held to small limits until it has logged in (the
// handler of the login call sets CallContext::authenticated): its frames may be at most maxLoginFrameSize
// bytes, and it must log in within authTimeout. A frame's buffer grows only as its bytes arrive, never to the
// length the client announced. Connections that send nothing for idleTimeout are closed. One client address
// holds at most maxConnectionsPerAddress connections, and connections that have not logged in hold at most
// maxConnections - loginReserve: when they would take more, the one waiting longest to log in is closed for
// the new one, so idle connections cannot lock a client out. A failing accept (out of descriptors) is retried
// after a growing pause instead of at once. Any exception in a connection's thread ends only that connection.
//
// With a certificate and key (ServerOptions::tls) every connection speaks TLS 1.3: the handshake is the first
// thing on it and counts against its time to log in, and every receive and send waits against the same time
// limits as in clear. Start writes a warning to the log when the server listens beyond the loopback in clear.
//
// Stop() (and the destructor) drains: it closes the listener, lets the calls in progress finish and send
// their replies (for at most drainTimeout), closes every connection and joins the threads.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sw/dispatch/Dispatcher.h"
#include "sw/dispatch/Export.h"
#include "sw/dispatch/Tls.h"
#include "sw/dispatch/Wire.h"

namespace sw {

// Largest frame accepted by default from a connection that has not logged in.
inline constexpr std::uint32_t kDefaultMaxLoginFrameSize = 64u * 1024u;

struct SW_DISPATCH_EXPORT ServerOptions {
  std::string address = "127.0.0.1";
  int port = 0;
  // Connections served at once (each has a thread); one more is closed as soon as it is accepted.
  std::size_t maxConnections = 1000;
  std::uint32_t maxFrameSize = kDefaultMaxFrameSize;
  // Largest frame of a connection that has not logged in (capped by maxFrameSize).
  std::uint32_t maxLoginFrameSize = kDefaultMaxLoginFrameSize;
  // Time a connection has to log in, from its accept (or its logout); zero: no limit.
  std::chrono::milliseconds authTimeout{30000};
  // A connection that sends nothing, or does not take its reply, for this long is closed; zero: never.
  std::chrono::milliseconds idleTimeout{30 * 60 * 1000};
  // Connections one client address may hold at once; zero: no limit.
  std::size_t maxConnectionsPerAddress = 128;
  // Places only logged-in connections may take (at least one place stays open to the others).
  std::size_t loginReserve = 100;
  // Time Stop() gives the calls in progress to finish and send their replies.
  std::chrono::milliseconds drainTimeout{10000};
  // Certificate and key of TLS; empty: connections speak in clear.
  TlsServerOptions tls;
};

// What Stop() found and did: the calls in progress when it began, and how many of them sent their reply.
struct SW_DISPATCH_EXPORT DrainReport {
  std::size_t callsInProgress = 0;
  std::size_t callsDrained = 0;
  std::size_t connectionsClosed = 0;
};

class SW_DISPATCH_EXPORT TcpServer {
 public:
  TcpServer(const Dispatcher& dispatcher, ServerOptions options = {});
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds, listens and starts the threads; raises sw::Error when the address cannot be bound or the TLS
  // certificate or key cannot be used.
  void Start();
  // Drains and stops (see above); a second Stop returns an empty report.
  DrainReport Stop();
  bool IsRunning() const;
  // The bound port (after Start).
  int Port() const;

  // Connections currently open, and accepted since Start.
  std::size_t OpenConnections() const;
  std::uint64_t AcceptedConnections() const;
  // Drops every open connection, keeping the listener (as a server restart looks to its clients).
  void CloseAllConnections();
  // Called (on the connection's thread) after a connection has closed, with its id; set before Start.
  void SetDisconnectHandler(std::function<void(std::uint64_t connectionId)> handler);
  // Receives the server's own log lines (a connection ended by an error, accept failures, the drain); set
  // before Start. Without one they are dropped.
  void SetLogHandler(std::function<void(std::string_view line)> handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sw
