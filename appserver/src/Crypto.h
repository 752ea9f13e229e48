#pragma once
// The server's uses of OpenSSL's libcrypto: random bytes from the system's CSPRNG, SHA-256 and hexadecimal
// text of bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::appserver {

// `n` bytes from the operating system's cryptographically secure generator; raises sw::Error when it fails.
std::vector<std::uint8_t> RandomBytes(std::size_t n);
// SHA-256 of a byte string, as 32 bytes and as 64 lowercase hexadecimal digits.
using Sha256Digest = std::array<std::uint8_t, 32>;
Sha256Digest Sha256(std::string_view data);
std::string Sha256Hex(std::string_view data);
// Lowercase hexadecimal text of bytes, and the bytes of such a text (either case); nullopt when it is not
// one.
std::string HexOf(const std::uint8_t* bytes, std::size_t n);
template <class Bytes>
std::string HexOf(const Bytes& bytes) {
  return HexOf(bytes.data(), bytes.size());
}
std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view hex);
// Whether two byte strings are equal, in a time that depends only on their lengths.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace sw::appserver
