#pragma once
// TLS 1.3 over a connected non-blocking socket, shared by the server's connections and the client's remote
// object. Every step (handshake, read, write) waits in poll against a deadline of the caller, so a peer that
// sends its bytes one by one cannot stretch a step beyond its time. The channel never owns the descriptor.
#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "sw/dispatch/Tls.h"

namespace sw {

struct SslContextFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using SslContextPtr = std::unique_ptr<SSL_CTX, SslContextFree>;

// A server context: TLS 1.3 only, the certificate chain and key of the options (checked to match), no
// session tickets, small bounds on what a client may send during the handshake. Raises sw::Error naming the
// file that cannot be used.
SslContextPtr MakeServerTlsContext(const TlsServerOptions& options);
// A client context: TLS 1.3 only, the trusted certificates of the options (the CA file, or the system's when
// neither a CA file nor a pin is given). Contexts are shared: the same CA file, unchanged, gives the same
// one. Raises sw::Error when the CA file cannot be read or the pin is malformed.
std::shared_ptr<SSL_CTX> MakeClientTlsContext(const TlsClientOptions& options);

class TlsChannel {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Status { ok, closed, timedOut, failed };

  TlsChannel(SSL_CTX* context, int fd);
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // The server's handshake.
  Status Accept(Clock::time_point deadline);
  // The client's handshake and checks of the server's certificate (see TlsClientOptions): `host` is the name
  // or address connected to. A failure's reason is Reason().
  Status Connect(const std::string& host, const TlsClientOptions& options, Clock::time_point deadline);
  // Reads at most `size` bytes (at least one when ok) into `buffer`; `got` receives the count.
  Status Read(char* buffer, std::size_t size, std::size_t& got, Clock::time_point deadline);
  // Writes every byte (ok) or fails.
  Status Write(std::string_view bytes, Clock::time_point deadline);
  // Sends the closing alert when the socket takes it at once; never waits.
  void Close() noexcept;

  // Why the last step failed, in words for a person.
  const std::string& Reason() const { return error_; }

 private:
  template <class Step>
  Status Drive(Step step, Clock::time_point deadline);

  SSL* ssl_ = nullptr;
  int fd_;
  bool broken_ = false;  // closed or failed: no closing alert may follow
  std::string error_;
};

// Sends a frame (its length prefix and payload held apart) as one write where it is small, so that a small
// call or reply is one TLS record and one system call.
TlsChannel::Status WriteFrame(TlsChannel& channel, std::string_view header, std::string_view payload,
                              std::string& scratch, TlsChannel::Clock::time_point deadline);

}  // namespace sw
