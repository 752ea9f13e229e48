/*
 * Supplies the server's random bytes, SHA-256 digests, hexadecimal encoding and decoding of byte
 * strings, and a comparison of secrets whose duration does not depend on where they differ.
 * Sha256Hex composes Sha256 with HexOf, and every function raises sw::Error when the OpenSSL call
 * beneath it reports failure.
 */
#include "Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "sw/core/Error.h"

namespace sw::appserver {

std::vector<std::uint8_t> RandomBytes(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  // A request for zero bytes never calls RAND_bytes and returns an empty vector.
  if (n > 0 && RAND_bytes(out.data(), static_cast<int>(n)) != 1) {
    throw Error("@服务器内部错误: no random bytes from the system");
  }
  return out;
}

Sha256Digest Sha256(std::string_view data) {
  // The algorithm is looked up once and every thread keeps its context: OpenSSL's one-call SHA256() looks the
  // algorithm up on every call, which costs more than hashing a token (every call checks one).
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  thread_local const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(),
                                                                            EVP_MD_CTX_free);
  Sha256Digest out{};
  unsigned int length = 0;
  // The length check rejects any digest shorter than the 32 bytes of Sha256Digest, so a returned
  // array is always completely filled.
  if (md == nullptr || !ctx || EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1 || length != out.size()) {
    throw Error("@服务器内部错误: SHA-256 failed");
  }
  return out;
}

std::string Sha256Hex(std::string_view data) {
  return HexOf(Sha256(data));
}

std::string HexOf(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // The high nibble comes first: the byte 0xA3 becomes "a3", so n bytes give exactly 2n
    // characters.
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view hex) {
  // An odd length such as "abc" is refused at once; an empty text yields an empty vector, not
  // nullopt.
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::uint8_t> out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]);
    const int lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // A difference in length is answered at once; only texts of equal length are compared in
  // constant time.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace sw::appserver
