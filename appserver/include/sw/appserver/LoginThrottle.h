#pragma once
// Throttling of failed logins, per user code and per peer address. After `freeFailures` failures in a row a
// key must wait before its next attempt: `delay` after the first failure beyond them, doubling with each
// further one; after `lockoutFailures` it is locked out for `lockout`. An attempt that comes too early is
// refused without checking the password (and does not count). A successful login clears its user code; an
// address is cleared once it has had no failure for `lockout`. An address (offices share one) gets
// `addressFactor` times the allowances of a user code.
//
// Memory stays bounded: keys whose wait is over and whose failures are older than `lockout` are dropped, and
// at most `maxKeys` keys are kept (the oldest go first).
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sw::appserver {

struct LoginThrottleOptions {
  int freeFailures = 3;
  std::chrono::milliseconds delay{1000};
  int lockoutFailures = 10;
  std::chrono::milliseconds lockout{std::chrono::minutes(15)};
  int addressFactor = 5;
  std::size_t maxKeys = 100000;
};

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit LoginThrottle(LoginThrottleOptions options = {}) : options_(options) {}

  // How long the user code or the address must still wait before an attempt; nullopt when it may try now.
  std::optional<Clock::duration> Wait(const std::string& userCode, const std::string& address,
                                      Clock::time_point now = Clock::now());
  // Records a refused password (or unknown user code); returns the failures in a row of the user code.
  int Failed(const std::string& userCode, const std::string& address, Clock::time_point now = Clock::now());
  void Succeeded(const std::string& userCode);
  // User codes and addresses kept now.
  std::size_t Keys();

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point last;       // the last failure
    Clock::time_point notBefore;  // no attempt before
  };
  int Record(const std::string& key, int factor, Clock::time_point now);
  void Prune(Clock::time_point now);

  LoginThrottleOptions options_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;  // "u:" + user code, "a:" + address
};

}  // namespace sw::appserver
