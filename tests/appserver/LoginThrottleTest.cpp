// Failed logins wait longer and longer, per user code and per address, until a lockout; an early attempt is
// refused; a success clears its user code; old failures are forgotten; the keys kept stay bounded.
#include <gtest/gtest.h>

#include "sw/appserver/LoginThrottle.h"

namespace sw::appserver {
namespace {

using std::chrono::milliseconds;
using Clock = LoginThrottle::Clock;

LoginThrottleOptions Options() {
  LoginThrottleOptions o;
  o.freeFailures = 2;
  o.delay = milliseconds(100);
  o.lockoutFailures = 6;
  o.lockout = milliseconds(10000);
  o.addressFactor = 3;
  return o;
}

TEST(LoginThrottle, FailuresOfAUserCodeWaitLongerUntilALockout) {
  LoginThrottle t(Options());
  const Clock::time_point start{};
  Clock::time_point now = start;
  // The wait after each failure of one user code from ever new addresses (no address reaches its limit).
  const milliseconds expected[] = {milliseconds(0),   milliseconds(0),   milliseconds(100),
                                   milliseconds(200), milliseconds(400), milliseconds(10000)};
  for (int i = 0; i < 6; ++i) {
    ASSERT_FALSE(t.Wait("admin", "10.0.0." + std::to_string(i), now)) << i;
    EXPECT_EQ(t.Failed("Admin ", "10.0.0." + std::to_string(i), now), i + 1) << "user codes without case";
    const auto wait = t.Wait("ADMIN", "10.0.1.1", now);
    EXPECT_EQ(wait.value_or(Clock::duration::zero()), expected[i]) << i;
    now += expected[i];
  }
  EXPECT_TRUE(t.Wait("admin", "10.0.1.1", now - milliseconds(1))) << "locked out";
  EXPECT_FALSE(t.Wait("other", "10.0.1.1", start)) << "other user codes are not held up";
  // After the lockout the run of failures starts afresh.
  EXPECT_EQ(t.Failed("admin", "10.0.2.1", now + milliseconds(10000)), 1);
}

TEST(LoginThrottle, AnAddressIsHeldAfterItsOwnAllowanceAndASuccessClearsTheUserCode) {
  LoginThrottle t(Options());
  const Clock::time_point now{};
  // Six different user codes from one address: the address allows twice three free failures.
  for (int i = 0; i < 6; ++i) t.Failed("user" + std::to_string(i), "10.0.0.9", now);
  EXPECT_FALSE(t.Wait("fresh", "10.0.0.9", now));
  t.Failed("user6", "10.0.0.9", now);
  EXPECT_TRUE(t.Wait("fresh", "10.0.0.9", now)) << "the address waits";
  EXPECT_FALSE(t.Wait("fresh", "10.0.0.10", now));

  t.Failed("admin", "10.0.0.1", now);
  t.Failed("admin", "10.0.0.2", now);
  t.Failed("admin", "10.0.0.3", now);
  EXPECT_TRUE(t.Wait("admin", "10.0.0.4", now));
  t.Succeeded("admin");
  EXPECT_FALSE(t.Wait("admin", "10.0.0.4", now));
}

TEST(LoginThrottle, KeysStayBounded) {
  LoginThrottleOptions o = Options();
  o.maxKeys = 50;
  LoginThrottle t(o);
  const Clock::time_point now{};
  for (int i = 0; i < 1000; ++i) {
    t.Failed("u" + std::to_string(i), "10.0.0." + std::to_string(i % 7), now + milliseconds(i));
  }
  // The newest failures are still held; the memory is not the attacker's to fill.
  EXPECT_EQ(t.Failed("u999", "10.0.0.1", now + milliseconds(1000)), 2);
  EXPECT_LE(t.Keys(), 50u);
}

}  // namespace
}  // namespace sw::appserver
