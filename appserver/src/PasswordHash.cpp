/*
 * Creates and checks stored password hashes of the form "scheme$iterations$salt hex$digest hex".
 * New hashes use PBKDF2-HMAC-SHA256. Hashes in the older iterated-SHA-256 form still verify and
 * are flagged for rehashing, as are PBKDF2 hashes with fewer iterations than the caller now wants.
 * CheckPassword runs one full-cost derivation even when the stored text is unusable, so the check
 * takes about the same time in every case.
 */
#include "sw/appserver/PasswordHash.h"

#include <openssl/evp.h>

#include <atomic>
#include <vector>

#include "Crypto.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::string_view kLegacyScheme = "sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;

// Counts every derivation, including the decoy ones made in CheckPassword, and is read through
// PasswordKeyDerivations.
std::atomic<std::uint64_t> derivations{0};

std::vector<std::uint8_t> Derive(std::string_view password, const std::vector<std::uint8_t>& salt,
                                 int iterations) {
  ++derivations;
  std::vector<std::uint8_t> key(kKeyBytes);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(key.size()),
                        key.data()) != 1) {
    throw Error("@服务器内部错误: password key derivation failed");
  }
  return key;
}

// The older form's digest: SHA-256 of salt + password, then ROUNDS - 1 times of digest + password.
std::string LegacyDigest(std::string_view password, const std::vector<std::uint8_t>& salt, int rounds) {
  // With rounds 1 this is just SHA-256(salt + password); each further round hashes the previous
  // digest with the password appended again.
  Sha256Digest d = Sha256(std::string(salt.begin(), salt.end()) + std::string(password));
  for (int i = 1; i < rounds; ++i) d = Sha256(std::string(d.begin(), d.end()) + std::string(password));
  return HexOf(d);
}

struct Stored {
  std::string_view scheme;
  int iterations = 0;
  std::vector<std::uint8_t> salt;
  std::string_view digest;
};

std::optional<Stored> Parse(std::string_view text) {
  const auto parts = Split(text, '$');
  // Exactly four "$"-separated parts are required, and an unknown scheme name is rejected.
  if (parts.size() != 4) return std::nullopt;
  Stored s;
  if (parts[0] == kScheme) {
    s.scheme = kScheme;
  } else if (parts[0] == kLegacyScheme) {
    s.scheme = kLegacyScheme;
  } else {
    return std::nullopt;
  }
  const auto count = TryStrToInt64(parts[1]);
  auto salt = BytesOfHex(parts[2]);
  // PBKDF2 counts must lie between kMinPasswordIterations and kMaxPasswordIterations; the older
  // form accepts 1 to 1000000 rounds.
  const std::int64_t min = s.scheme == kScheme ? kMinPasswordIterations : 1;
  const std::int64_t max = s.scheme == kScheme ? kMaxPasswordIterations : 1000000;
  if (!count || *count < min || *count > max || !salt || salt->empty()) return std::nullopt;
  s.iterations = static_cast<int>(*count);
  s.salt = std::move(*salt);
  // The digest is taken as the text after the last "$", as a view of `text`, so it lives as long
  // as the caller's string.
  s.digest = text.substr(text.size() - parts[3].size());
  return s;
}

}  // namespace

std::string MakePasswordHash(std::string_view password, int iterations) {
  // The salt is 16 random bytes, written as 32 hexadecimal digits.
  return MakePasswordHash(password, HexOf(RandomBytes(kSaltBytes)), iterations);
}

std::string MakePasswordHash(std::string_view password, std::string_view saltHex, int iterations) {
  const auto salt = BytesOfHex(saltHex);
  // A salt that is not hexadecimal, an empty salt, or an iteration count out of range gives an
  // empty string rather than a hash.
  if (!salt || salt->empty() || iterations < kMinPasswordIterations || iterations > kMaxPasswordIterations) {
    return {};
  }
  return std::string(kScheme) + "$" + IntToStr(iterations) + "$" + std::string(saltHex) + "$" +
         HexOf(Derive(password, *salt, iterations));
}

PasswordCheck CheckPassword(std::string_view password, std::string_view stored, int iterations) {
  PasswordCheck result;
  const auto s = Parse(stored);
  if (s && s->scheme == kScheme) {
    // The digests are compared in constant time. A matching hash with fewer stored iterations than
    // the caller's count asks for an upgrade.
    result.matches = SameSecret(HexOf(Derive(password, s->salt, s->iterations)), s->digest);
    result.upgrade = result.matches && s->iterations < iterations;
    return result;
  }
  // Nothing usable is stored, or the older form (cheap to check): one derivation of the current cost all the
  // same, on a random salt, so that the answer takes as long as for a current key.
  Derive(password, RandomBytes(kSaltBytes), iterations);
  if (s && s->scheme == kLegacyScheme) {
    result.matches = SameSecret(LegacyDigest(password, s->salt, s->iterations), s->digest);
    // A correct password stored in the older form is always flagged for upgrade.
    result.upgrade = result.matches;
  }
  return result;
}

std::uint64_t PasswordKeyDerivations() {
  return derivations.load();
}

}  // namespace sw::appserver
