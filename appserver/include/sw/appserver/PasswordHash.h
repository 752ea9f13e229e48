#pragma once
// Passwords are kept as salted PBKDF2-HMAC-SHA-256 (OpenSSL) keys: "pbkdf2-sha256$ITERATIONS$SALT$KEY" with
// a 16-byte SALT and a 32-byte KEY in lowercase hexadecimal. Databases made before keep the older form
// "sha256$ROUNDS$SALT$DIGEST" (SHA-256 applied ROUNDS times, first to SALT bytes + password, then to the
// previous digest + password); it is still checked, and replaced by the current form at the next successful
// login.
//
// A check costs one key derivation whatever is stored (the current form, the older one, nothing or garbage),
// so that the time of a refused login does not tell whether the user code exists.
#include <cstdint>
#include <string>
#include <string_view>

namespace sw::appserver {

// The work factor of new keys: the iteration count recommended for PBKDF2-HMAC-SHA-256 today.
inline constexpr int kDefaultPasswordIterations = 600000;
// Iteration counts accepted in a stored form (and as the server option).
inline constexpr int kMinPasswordIterations = 1000;
inline constexpr int kMaxPasswordIterations = 10000000;

// A new stored form with a fresh random salt.
std::string MakePasswordHash(std::string_view password, int iterations = kDefaultPasswordIterations);
// The stored form for a given salt (hex); empty when the salt is not hexadecimal or the count out of range.
std::string MakePasswordHash(std::string_view password, std::string_view saltHex, int iterations);

struct PasswordCheck {
  bool matches = false;
  // The stored form is older or weaker than a new one made with `iterations`: store a new one.
  bool upgrade = false;
};
// Checks a password against a stored form (empty when the user does not exist). A malformed stored form
// never matches. Runs exactly one key derivation: the stored form's, or else one of `iterations` rounds.
PasswordCheck CheckPassword(std::string_view password, std::string_view stored,
                            int iterations = kDefaultPasswordIterations);
inline bool VerifyPassword(std::string_view password, std::string_view stored) {
  return CheckPassword(password, stored).matches;
}

// Key derivations run by this process so far (for tests of the constant cost).
std::uint64_t PasswordKeyDerivations();

}  // namespace sw::appserver
