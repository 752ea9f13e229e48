/*
 * Throttles failed logins by user code and by client address. Failed records a failure against
 * both keys and sets a growing wait, Wait reports the longer of the two remaining waits, and
 * Succeeded forgets the user's failures. One mutex guards the map, which Prune keeps under
 * options_.maxKeys.
 */
#include "sw/appserver/LoginThrottle.h"

#include <algorithm>

#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

std::string UserKey(const std::string& userCode) {
  // User codes are trimmed and lowercased, so " Admin" and "admin" share failures. The "u:" and
  // "a:" prefixes keep user keys and address keys apart.
  return "u:" + LowerCase(Trim(userCode));
}
std::string AddressKey(const std::string& address) {
  return "a:" + address;
}

}  // namespace

std::optional<LoginThrottle::Clock::duration> LoginThrottle::Wait(const std::string& userCode,
                                                                  const std::string& address,
                                                                  Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  Clock::time_point until = now;
  // The longer of the user wait and the address wait decides. nullopt means a login may be tried
  // now.
  for (const std::string& key : {UserKey(userCode), AddressKey(address)}) {
    if (const auto it = entries_.find(key); it != entries_.end())
      until = std::max(until, it->second.notBefore);
  }
  if (until <= now) return std::nullopt;
  return until - now;
}

int LoginThrottle::Record(const std::string& key, int factor, Clock::time_point now) {
  Entry& e = entries_[key];
  // A failure that comes a full lockout period after the previous one starts a new count.
  if (e.failures > 0 && now - e.last >= options_.lockout) e.failures = 0;  // an old run of failures is over
  ++e.failures;
  e.last = now;
  // With freeFailures 3, factor 1 and a delay of 1s, failures 4, 5 and 6 wait 1s, 2s and 4s, never
  // longer than lockout. Reaching lockoutFailures times factor waits the whole lockout, and the
  // shift is capped at 20 doublings.
  const int beyond = e.failures - options_.freeFailures * factor;
  if (e.failures >= options_.lockoutFailures * factor) {
    e.notBefore = now + options_.lockout;
  } else if (beyond > 0) {
    const int doublings = std::min(beyond - 1, 20);
    e.notBefore =
        now + std::min<Clock::duration>(options_.delay * (std::int64_t{1} << doublings), options_.lockout);
  }
  return e.failures;
}

int LoginThrottle::Failed(const std::string& userCode, const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Pruning before recording leaves room for the two keys this failure may add.
  if (entries_.size() + 2 > options_.maxKeys) Prune(now);
  const int failures = Record(UserKey(userCode), 1, now);
  // Multiplying the address's thresholds by addressFactor allows an address more failures than a
  // single user. The function returns the user's count only.
  Record(AddressKey(address), options_.addressFactor, now);
  return failures;
}

std::size_t LoginThrottle::Keys() {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

void LoginThrottle::Succeeded(const std::string& userCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the user's record is cleared; failures counted against the address remain.
  entries_.erase(UserKey(userCode));
}

void LoginThrottle::Prune(Clock::time_point now) {
  std::erase_if(entries_, [&](const auto& kv) {
    // An entry is dropped only when its wait is over and its last failure is a full lockout period
    // old.
    return kv.second.notBefore <= now && now - kv.second.last >= options_.lockout;
  });
  // Still full (a flood of distinct keys): the keys with the oldest failures go, making room for the two
  // keys of a failure.
  while (!entries_.empty() && entries_.size() + 2 > options_.maxKeys) {
    // Each eviction scans the whole map for the entry with the oldest last failure.
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.last < b.second.last;
    });
    entries_.erase(oldest);
  }
}

}  // namespace sw::appserver
