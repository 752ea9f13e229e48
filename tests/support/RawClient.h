#pragma once
// A plain blocking client socket for the transport tests: it sends raw bytes (call frames, or anything an
// attacker would send) and reads reply frames, and tells when the server has closed the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sw/core/Error.h"
#include "sw/dispatch/Wire.h"

namespace sw::test {

using namespace std::chrono_literals;

inline std::string CallBytes(std::int32_t number, std::vector<WireArg> args = {}, std::uint32_t id = 1) {
  const std::string payload = EncodeCall(CallFrame{id, "Icomm", number, std::move(args)});
  return FrameHeader(payload.size()) + payload;
}

// A plain blocking client socket, optionally bound to a source address of the loopback range (so that a
// test can play clients of many addresses).
class RawClient {
 public:
  explicit RawClient(int port, const char* source = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) throw Error(std::string("socket: ") + std::strerror(errno));
    if (source != nullptr) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      ::inet_pton(AF_INET, source, &from.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
        throw Error(std::string("bind: ") + std::strerror(errno));
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
      throw Error(std::string("connect: ") + std::strerror(errno));
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // False when the server has closed the connection meanwhile.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // The next reply frame; nullopt when the connection closes first or nothing comes within `limit`.
  std::optional<ReplyFrame> Reply(std::chrono::milliseconds limit = 10s) {
    std::string header, body;
    if (!Read(header, kFrameHeaderSize, limit)) return std::nullopt;
    std::uint8_t h[kFrameHeaderSize];
    std::memcpy(h, header.data(), kFrameHeaderSize);
    if (!Read(body, ParseFrameHeader(h, kDefaultMaxFrameSize), limit)) return std::nullopt;
    return DecodeReply(body);
  }
  std::optional<ReplyFrame> Call(std::int32_t number, std::vector<WireArg> args = {}) {
    if (!Send(CallBytes(number, std::move(args)))) return std::nullopt;
    return Reply();
  }
  // Whether the server closes the connection within `limit` (a bound against hanging, not a timing claim).
  bool ClosedWithin(std::chrono::milliseconds limit) {
    std::string ignored;
    while (Read(ignored, 1, limit)) ignored.clear();
    return closed_;
  }

 private:
  bool Read(std::string& out, std::size_t n, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (out.size() < n) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[65536];
      const ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (got <= 0) {
        closed_ = true;
        return false;
      }
      out.append(buf, static_cast<std::size_t>(got));
    }
    return true;
  }
  int fd_ = -1;
  bool closed_ = false;
};

}  // namespace sw::test
