#include "TlsChannel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "sw/core/Error.h"

namespace sw {

namespace {

// The bytes a client may send in one handshake message besides its hello (the server asks no certificate of
// its clients, so nothing larger is due); OpenSSL bounds the hello itself.
constexpr long kMaxClientHandshakeMessage = 16 * 1024;
// A record of the largest size: a small frame and its header go out as one.
constexpr std::size_t kRecordPayload = 16 * 1024;

// The reason OpenSSL gives for the last failure of this thread (and clears its queue).
std::string OpenSslReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return {};
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  // "error:0A000086:SSL routines::certificate verify failed": the part after the last colon reads best.
  const char* reason = ERR_reason_error_string(code);
  return reason != nullptr ? reason : text;
}

struct FileFree {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};

std::string Hex(const unsigned char* bytes, unsigned size) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (unsigned i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

std::string Fingerprint(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  if (X509_digest(certificate, EVP_sha256(), digest, &size) != 1) throw Error("cannot hash a certificate");
  return Hex(digest, size);
}

bool IsIpAddress(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Both sides speak TLS 1.3 and nothing older.
void RequireTls13(SSL_CTX* context) {
  SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
  SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION);
  // A peer that closes without the closing alert reads as closed, as a plain connection does.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // A receive takes whatever has arrived (up to the record buffer) instead of a record's header and body
  // apart: one system call per small frame instead of two.
  SSL_CTX_set_read_ahead(context, 1);
}

}  // namespace

std::string NormalizeFingerprint(const std::string& pin) {
  std::string text;
  std::string_view rest = pin;
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  if (rest.size() >= 7 && strncasecmp(rest.data(), "sha256:", 7) == 0) rest.remove_prefix(7);
  for (char c : rest) {
    if (c == ':' || std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      throw Error("the pinned certificate fingerprint \"" + pin + "\" is not hexadecimal");
    text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (text.size() != 64)
    throw Error("the pinned certificate fingerprint \"" + pin + "\" is not 64 hexadecimal digits (SHA-256)");
  return text;
}

std::string CertificateFingerprint(const std::string& pemFile) {
  std::unique_ptr<std::FILE, FileFree> file(std::fopen(pemFile.c_str(), "rb"));
  if (!file) throw Error("Cannot read the certificate " + pemFile + ": " + std::strerror(errno));
  std::unique_ptr<X509, X509Free> certificate(PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
  ERR_clear_error();
  if (!certificate) throw Error("The file " + pemFile + " holds no PEM certificate");
  return Fingerprint(certificate.get());
}

SslContextPtr MakeServerTlsContext(const TlsServerOptions& options) {
  SslContextPtr context(SSL_CTX_new(TLS_server_method()));
  if (!context) throw Error("Cannot set up TLS: " + OpenSslReason());
  RequireTls13(context.get());
  if (SSL_CTX_use_certificate_chain_file(context.get(), options.certFile.c_str()) != 1)
    throw Error("Cannot use the TLS certificate " + options.certFile + ": " + OpenSslReason());
  if (SSL_CTX_use_PrivateKey_file(context.get(), options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    throw Error("Cannot use the TLS key " + options.keyFile + ": " + OpenSslReason());
  if (SSL_CTX_check_private_key(context.get()) != 1)
    throw Error("The TLS key " + options.keyFile + " does not belong to the certificate " + options.certFile);
  // Sessions are not resumed (a client keeps its connection), so no tickets are sent after the handshake.
  SSL_CTX_set_num_tickets(context.get(), 0);
  SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_OFF);
  SSL_CTX_set_max_cert_list(context.get(), kMaxClientHandshakeMessage);
  // Idle connections give their record buffers back.
  SSL_CTX_set_mode(context.get(), SSL_MODE_RELEASE_BUFFERS);
  return context;
}

std::shared_ptr<SSL_CTX> MakeClientTlsContext(const TlsClientOptions& options) {
  if (!options.pin.empty()) NormalizeFingerprint(options.pin);  // refused before any connection
  // Making a context and reading the CA file cost more than a handshake: one context is kept per CA file
  // (and its modification time, so that a replaced file is read again) and shared by the connections.
  std::string key =
      options.caFile.empty() ? (options.pin.empty() ? "system" : "pin") : "ca:" + options.caFile;
  struct stat info {};
  if (!options.caFile.empty() && ::stat(options.caFile.c_str(), &info) == 0)
    key += "@" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "/" +
           std::to_string(info.st_size);
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<SSL_CTX>> made;
  std::lock_guard lock(mutex);
  if (auto it = made.find(key); it != made.end()) return it->second;
  SslContextPtr context(SSL_CTX_new(TLS_client_method()));
  if (!context) throw Error("Cannot set up TLS: " + OpenSslReason());
  RequireTls13(context.get());
  if (!options.caFile.empty()) {
    if (SSL_CTX_load_verify_locations(context.get(), options.caFile.c_str(), nullptr) != 1)
      throw Error("Cannot read the CA file " + options.caFile + ": " + OpenSslReason());
  } else if (options.pin.empty()) {
    SSL_CTX_set_default_verify_paths(context.get());
  }
  std::shared_ptr<SSL_CTX> shared(context.release(), SslContextFree());
  if (made.size() >= 16) made.clear();  // a process names few CA files; this only bounds a strange one
  made.emplace(std::move(key), shared);
  return shared;
}

TlsChannel::TlsChannel(SSL_CTX* context, int fd) : fd_(fd) {
  ssl_ = SSL_new(context);
  if (ssl_ == nullptr || SSL_set_fd(ssl_, fd) != 1) {
    SSL_free(ssl_);
    throw Error("Cannot set up TLS: " + OpenSslReason());
  }
}

TlsChannel::~TlsChannel() {
  SSL_free(ssl_);
}

template <class Step>
TlsChannel::Status TlsChannel::Drive(Step step, Clock::time_point deadline) {
  for (;;) {
    ERR_clear_error();
    errno = 0;
    const int result = step();
    if (result > 0) return Status::ok;
    const int error = SSL_get_error(ssl_, result);
    short events = 0;
    if (error == SSL_ERROR_WANT_READ) {
      events = POLLIN;
    } else if (error == SSL_ERROR_WANT_WRITE) {
      events = POLLOUT;
    } else if (error == SSL_ERROR_ZERO_RETURN) {
      broken_ = true;
      error_ = "the connection was closed";
      return Status::closed;
    } else if (error == SSL_ERROR_SYSCALL) {
      if (errno == EINTR) continue;
      const int saved = errno;
      broken_ = true;
      ERR_clear_error();
      error_ = saved == 0 ? "the connection was closed" : std::strerror(saved);
      return saved == 0 || saved == ECONNRESET || saved == EPIPE ? Status::closed : Status::failed;
    } else {
      broken_ = true;
      error_ = OpenSslReason();
      if (error_.empty()) error_ = "TLS error " + std::to_string(error);
      return Status::failed;
    }
    pollfd p{fd_, events, 0};
    for (;;) {
      int wait = -1;
      if (deadline != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
          error_ = "timed out";
          return Status::timedOut;
        }
        wait = static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX));
      }
      const int n = ::poll(&p, 1, wait);
      if (n > 0) break;
      if (n < 0 && errno != EINTR) {
        error_ = std::strerror(errno);
        return Status::failed;
      }
    }
  }
}

TlsChannel::Status TlsChannel::Accept(Clock::time_point deadline) {
  return Drive([this] { return SSL_accept(ssl_); }, deadline);
}

TlsChannel::Status TlsChannel::Connect(const std::string& host, const TlsClientOptions& options,
                                       Clock::time_point deadline) {
  const std::string name = options.serverName.empty() ? host : options.serverName;
  const bool checkChain = !options.caFile.empty() || options.pin.empty();
  if (!IsIpAddress(name)) SSL_set_tlsext_host_name(ssl_, name.c_str());
  if (checkChain) {
    SSL_set_verify(ssl_, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    const int named = IsIpAddress(name) ? X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str())
                                        : X509_VERIFY_PARAM_set1_host(param, name.c_str(), 0);
    if (named != 1) {
      error_ = "cannot check the server's certificate for the name \"" + name + "\"";
      return Status::failed;
    }
  } else {
    SSL_set_verify(ssl_, SSL_VERIFY_NONE, nullptr);
  }
  const Status status = Drive([this] { return SSL_connect(ssl_); }, deadline);
  if (status != Status::ok) {
    const long verified = SSL_get_verify_result(ssl_);
    if (checkChain && verified != X509_V_OK) {
      error_ = std::string("the server's certificate failed verification (") +
               X509_verify_cert_error_string(verified) + ")" +
               (options.caFile.empty() ? "" : " against the CA file " + options.caFile);
      return Status::failed;
    }
    if (status == Status::closed)
      error_ = "the server closed the connection during the TLS handshake (does the server speak TLS?)";
    else if (status == Status::failed)
      error_ = "TLS handshake failed: " + error_ + " (does the server speak TLS?)";
    return status;
  }
  if (!options.pin.empty()) {
    std::unique_ptr<X509, X509Free> certificate(SSL_get1_peer_certificate(ssl_));
    if (!certificate) {
      error_ = "the server showed no certificate";
      return Status::failed;
    }
    const std::string actual = Fingerprint(certificate.get());
    if (actual != NormalizeFingerprint(options.pin)) {
      error_ =
          "the server's certificate does not match the pinned fingerprint (it has sha256:" + actual + ")";
      return Status::failed;
    }
  }
  return Status::ok;
}

TlsChannel::Status TlsChannel::Read(char* buffer, std::size_t size, std::size_t& got,
                                    Clock::time_point deadline) {
  got = 0;
  return Drive([&] { return SSL_read_ex(ssl_, buffer, size, &got); }, deadline);
}

TlsChannel::Status TlsChannel::Write(std::string_view bytes, Clock::time_point deadline) {
  // Without partial writes a write takes every byte or must be repeated with the same ones.
  std::size_t written = 0;
  return Drive([&] { return SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written); }, deadline);
}

void TlsChannel::Close() noexcept {
  ERR_clear_error();
  if (!broken_ && SSL_is_init_finished(ssl_)) SSL_shutdown(ssl_);
  ERR_clear_error();
}

TlsChannel::Status WriteFrame(TlsChannel& channel, std::string_view header, std::string_view payload,
                              std::string& scratch, TlsChannel::Clock::time_point deadline) {
  const std::size_t first = std::min(payload.size(), kRecordPayload - header.size());
  scratch.assign(header);
  scratch.append(payload.substr(0, first));
  TlsChannel::Status status = channel.Write(scratch, deadline);
  if (status == TlsChannel::Status::ok && first < payload.size())
    status = channel.Write(payload.substr(first), deadline);
  if (scratch.capacity() > kRecordPayload * 2) std::string().swap(scratch);
  return status;
}

}  // namespace sw
