#include "sw/appserver/Sessions.h"

#include <algorithm>
#include <set>

#include "Crypto.h"
#include "DbValues.h"
#include "sw/core/DateTime.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

constexpr std::size_t kTokenBytes = 24;

// The token of a login id text ("@" in front and blanks around are allowed); empty when the text cannot be
// a token, so that nothing else costs a statement.
std::string_view TokenOf(const std::string& text) {
  std::string_view t = TrimmedView(text);
  if (!t.empty() && t[0] == '@') t.remove_prefix(1);
  if (t.size() != kTokenBytes * 2) return {};
  const bool hex = std::all_of(t.begin(), t.end(),
                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  return hex ? t : std::string_view();
}

std::string TextOrEmpty(const Variant& v) {
  return v.IsNull() ? std::string() : v.ToString();
}

}  // namespace

SessionStore::SessionStore(NextIdFn nextNumber, ConnectFn connect, std::chrono::milliseconds recheck,
                           SessionLimits limits)
    : nextNumber_(std::move(nextNumber)),
      connect_(std::move(connect)),
      // A confirmation at least every half idle timeout keeps the rows of busy sessions from looking idle.
      recheck_(std::min(recheck, limits.idle / 2)),
      limits_(limits) {}

Session SessionStore::Login(DbConnection& db, const std::string& userCode, const std::string& password,
                            const std::string& position) {
  const auto r = db.Execute(
      "SELECT U.UserId, U.UserCode, U.UserName, U.OrgCode, U.PassHash, U.IsLimited, U.IsActive, O.OrgName, "
      "O.OrgType FROM tUsrUser U LEFT JOIN tOrgManage O ON O.OrgCode = U.OrgCode WHERE U.UserCode = ?",
      {Variant(Trim(userCode))});
  // An unknown user code costs the same key derivation as a known one.
  const PasswordCheck check =
      CheckPassword(password, r.rows.empty() ? "" : TextOrEmpty(r.rows[0][4]), limits_.passwordIterations);
  if (r.rows.empty() || !check.matches) throw Error(kLoginBadUser);
  const auto& u = r.rows[0];
  if (u[6].IsNull() || u[6].ToString() != "1") throw Error(kLoginInactive);
  Session s;
  s.userId = u[0].ToInt64();
  s.userCode = u[1].ToString();
  s.userName = TextOrEmpty(u[2]);
  s.orgCode = TextOrEmpty(u[3]);
  s.orgName = TextOrEmpty(u[7]);
  s.orgType = TextOrEmpty(u[8]);
  if (!u[5].IsNull() && u[5].ToString() == "1") {
    const auto pos = db.Execute("SELECT 1 FROM tUsrLoginPos WHERE UserID = ? AND LoginPos = ?",
                                {Variant(s.userId), Variant(Trim(position))});
    if (pos.rows.empty()) throw Error(kLoginBadPosition + Trim(position));
  }
  if (check.upgrade) {
    try {
      db.Execute("UPDATE tUsrUser SET PassHash = ? WHERE UserId = ?",
                 {Variant(MakePasswordHash(password, limits_.passwordIterations)), Variant(s.userId)});
    } catch (const Error&) {
      // The older key stays valid; the next login tries again.
    }
  }
  SweepNowAndThen(db);
  s.loginId = nextNumber_(db);
  s.token = HexOf(RandomBytes(kTokenBytes));
  const Sha256Digest digest = Sha256(s.token);
  const std::string hash = HexOf(digest);
  const std::string now = NowText();
  const std::int64_t nowMs = NowMs();
  db.Execute(
      "INSERT INTO tSysOnline (LoginId, UserId, UserCode, UserName, OrgCode, LoginPos, LoginTime, LastTime, "
      "IsOnline, CallCount, TokenHash, LoginMs, LastCallMs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1', 0, ?, ?, ?)",
      {Variant(s.loginId), Variant(s.userId), Variant(s.userCode), Variant(s.userName), Variant(s.orgCode),
       Variant(Trim(position)), Variant(now), Variant(now), Variant(hash), Variant(nowMs), Variant(nowMs)});
  const auto steadyNow = std::chrono::steady_clock::now();
  Session kept = s;
  kept.token.clear();  // the token itself is never kept
  std::lock_guard<std::mutex> lock(mutex_);
  cache_[digest] = {std::move(kept), steadyNow, steadyNow, steadyNow, 0};
  return s;
}

bool SessionStore::HearEnds() {
  if (!connect_) return true;
  std::lock_guard<std::mutex> listenLock(listenMutex_);
  if (!listener_) {
    // Try again at most once a second while the database cannot be reached.
    const auto now = std::chrono::steady_clock::now();
    if (now < nextListen_) return false;
    nextListen_ = now + std::chrono::seconds(1);
    try {
      auto conn = connect_();
      if (!conn->Listen(kSessionEndChannel)) return true;
      listener_ = std::move(conn);
    } catch (const std::exception&) {
      return false;
    }
    // Sessions ended while no one listened are unknown: confirm every session afresh.
    std::lock_guard<std::mutex> lock(mutex_);
    cache_.clear();
    ++forgotten_;
  }
  try {
    for (const std::string& text : listener_->TakeNotices()) {
      if (const auto number = TryStrToInt64(text)) Forget(*number);
    }
  } catch (const std::exception&) {
    listener_.reset();
    return false;
  }
  return true;
}

void SessionStore::Forget(std::int64_t number) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(cache_, [number](const auto& kv) { return kv.second.session.loginId == number; });
  zipReplies_.erase(number);
  ++forgotten_;
}

std::optional<Session> SessionStore::Find(DbConnection& db, const std::string& loginId) {
  const std::string_view token = TokenOf(loginId);
  if (token.empty()) return std::nullopt;
  // The digest keys the kept sessions (no allocation, no comparison of the token itself); the row is found
  // by its hexadecimal text.
  const Sha256Digest digest = Sha256(token);
  const bool heard = HearEnds();
  const auto now = std::chrono::steady_clock::now();
  std::int64_t calls = 1;
  std::int64_t lastCallSince = -1;  // milliseconds since the last call this process saw before this one
  std::uint64_t forgottenBefore = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    forgottenBefore = forgotten_;
    if (auto it = cache_.find(digest); it != cache_.end()) {
      Cached& c = it->second;
      ++c.pendingCalls;
      if (heard && now - c.loginAt < limits_.lifetime && now - c.checked < recheck_ &&
          now - c.lastCall < limits_.idle) {
        c.lastCall = now;
        return c.session;
      }
      calls = c.pendingCalls;
      c.pendingCalls = 0;
      c.checked = now;
      lastCallSince = std::chrono::duration_cast<std::chrono::milliseconds>(now - c.lastCall).count();
    }
  }
  // Not kept, due for a confirmation, or perhaps idle: read the row, and record the calls made since the
  // last confirmation.
  const auto r = db.Execute(
      "SELECT LoginId, UserId, UserCode, UserName, OrgCode, LoginMs, LastCallMs FROM tSysOnline WHERE "
      "TokenHash = ? AND IsOnline = '1'",
      {Variant(HexOf(digest))});
  if (r.rows.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    cache_.erase(digest);
    return std::nullopt;
  }
  const std::int64_t nowMs = NowMs();
  std::int64_t lastCallMs = lastCallSince < 0 ? 0 : nowMs - lastCallSince;
  const auto& row = r.rows[0];
  Session s;
  s.loginId = row[0].ToInt64();
  s.userId = row[1].ToInt64();
  s.userCode = TextOrEmpty(row[2]);
  s.userName = TextOrEmpty(row[3]);
  s.orgCode = TextOrEmpty(row[4]);
  const std::int64_t loginMs = row[5].IsNull() ? 0 : row[5].ToInt64();
  lastCallMs = std::max(lastCallMs, row[6].IsNull() ? 0 : row[6].ToInt64());
  if (nowMs - loginMs >= limits_.lifetime.count() || nowMs - lastCallMs >= limits_.idle.count()) {
    End(db, s.loginId);
    return std::nullopt;
  }
  try {
    db.Execute(
        "UPDATE tSysOnline SET LastTime = ?, LastCallMs = ?, CallCount = COALESCE(CallCount, 0) + ? WHERE "
        "LoginId = ?",
        {Variant(NowText()), Variant(nowMs), Variant(calls), Variant(s.loginId)});
    SweepNowAndThen(db);
  } catch (const Error&) {
    // The statistics are a courtesy; a busy database must not refuse the call.
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (forgotten_ != forgottenBefore) {
    // A session ended while the row was read (perhaps this one): answer this call, keep nothing.
    cache_.erase(digest);
    return s;
  }
  cache_[digest] = {s, now, now, now - std::chrono::milliseconds(nowMs - loginMs), 0};
  return s;
}

bool SessionStore::End(DbConnection& db, std::int64_t number) {
  const bool ended =
      db.Execute("UPDATE tSysOnline SET IsOnline = '0', LogoutTime = ? WHERE LoginId = ? AND IsOnline = '1'",
                 {Variant(NowText()), Variant(number)})
          .affected > 0;
  // Forgotten after the row has changed, so that a check reading the row meanwhile keeps nothing.
  Forget(number);
  if (ended) {
    try {
      // The other server processes forget it too (nothing to do where no other process shares the database).
      db.Notify(kSessionEndChannel, IntToStr(number));
    } catch (const Error&) {
      // The session has ended; the other processes see that at their next confirmation of it.
    }
  }
  return ended;
}

std::optional<std::int64_t> SessionStore::Logout(DbConnection& db, const std::string& loginId) {
  const std::string_view token = TokenOf(loginId);
  if (token.empty()) return std::nullopt;
  const auto r = db.Execute("SELECT LoginId FROM tSysOnline WHERE TokenHash = ? AND IsOnline = '1'",
                            {Variant(HexOf(Sha256(token)))});
  if (r.rows.empty()) return std::nullopt;
  const std::int64_t number = r.rows[0][0].ToInt64();
  if (!End(db, number)) return std::nullopt;
  return number;
}

std::int64_t SessionStore::Sweep(DbConnection& db) {
  const std::int64_t nowMs = NowMs();
  // Another process confirms its busy sessions at least every recheck period, so a row is idle only once
  // its last call is older than the idle timeout and that period.
  return db
      .Execute(
          "UPDATE tSysOnline SET IsOnline = '0', LogoutTime = ? WHERE IsOnline = '1' AND (TokenHash IS NULL "
          "OR "
          "LoginMs IS NULL OR LastCallMs IS NULL OR LastCallMs < ? OR LoginMs < ?)",
          {Variant(NowText()), Variant(nowMs - limits_.idle.count() - recheck_.count()),
           Variant(nowMs - limits_.lifetime.count())})
      .affected;
}

void SessionStore::SweepNowAndThen(DbConnection& db) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (now < nextSweep_) return;
    nextSweep_ = now + std::min<std::chrono::steady_clock::duration>(limits_.idle, std::chrono::minutes(1));
    // Kept sessions without a call for the idle timeout would be confirmed (and refused) at their next call:
    // they are dropped, with the compression choices of sessions no longer kept.
    std::erase_if(cache_, [&](const auto& kv) { return now - kv.second.lastCall >= limits_.idle; });
    std::set<std::int64_t> kept;
    for (const auto& [hash, c] : cache_) kept.insert(c.session.loginId);
    std::erase_if(zipReplies_, [&](const auto& kv) { return !kept.contains(kv.first); });
  }
  try {
    Sweep(db);
  } catch (const Error&) {
    // Marking the rows is bookkeeping; the next sweep tries again.
  }
}

void SessionStore::SetZipReplies(std::int64_t number, bool zipped) {
  std::lock_guard<std::mutex> lock(mutex_);
  zipReplies_[number] = zipped;
}

bool SessionStore::ZipReplies(std::int64_t number) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = zipReplies_.find(number);
  return it == zipReplies_.end() || it->second;
}

}  // namespace sw::appserver
