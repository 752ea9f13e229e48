#pragma once
// Logins and their sessions. A login checks the user code, the password against its salted key, that the
// user is active, and — for users marked limited — that the login position is one of the user's positions
// (class 2006). The session is a row of tSysOnline (the online users of class 2007).
//
// A session has two names. Its token, the login id the client sends with every call, is 24 random bytes from
// the system's CSPRNG written as 48 hexadecimal digits; the database keeps only its SHA-256, so neither the
// tables nor the online list can give a working token away. Its session number (tSysOnline.LoginId, a small
// counter) is what the online list, the logs and the operation log show.
//
// A session ends at its logout (by its token, nothing else), after `idle` without a call, or `lifetime` after
// its login, whichever comes first; an ended session is marked offline in its row and its token is refused
// from then on. Rows of sessions nobody calls any more are marked offline by a sweep that runs with logins.
//
// Checking a call's token costs no statement while the session is known: sessions are kept in memory with
// their row as the record. A session is confirmed from its row when first seen (a login made through another
// server process is found there) and again once its confirmation is older than the recheck period (default
// 5 s, at most half the idle timeout), which also writes the last call time and the calls made since. A
// logout through this process forgets the session at once. A logout through another process on the same
// PostgreSQL database is announced on the notice channel "sw_session_end" with the session number; every
// process listens on a connection of its own and forgets the session before it checks its next call. While
// that connection is down every check reads the row, and once it listens again every kept session is
// forgotten (announcements may have been missed). An SQLite file is served by one process. A row ended by
// other means (SQL on the table) is seen at the next confirmation.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sw/appserver/Db.h"
#include "sw/appserver/PasswordHash.h"

namespace sw::appserver {

struct Session {
  std::int64_t loginId = 0;  // the session number
  std::int64_t userId = 0;
  std::string userCode;
  std::string userName;
  std::string orgCode;
  // The organisation's name and type, filled by the login only (a session found again does not need them).
  std::string orgName;
  std::string orgType;
  std::string token;  // set by Login only: the login id the client sends with its calls
};

// Reasons a login is refused, each with the text the host shows.
constexpr const char* kLoginBadUser = "用户编码或口令错误。";
constexpr const char* kLoginInactive = "用户已被删除或停用。";
constexpr const char* kLoginBadPosition = "用户不允许在此位置登录: ";
constexpr const char* kSessionInvalid = "@登录号无效或已退出，请重新登录。";
constexpr const char* kLoginThrottled = "登录失败次数过多，请 ";  // + seconds + " 秒后再试。"

inline constexpr const char* kSessionEndChannel = "sw_session_end";

struct SessionLimits {
  std::chrono::milliseconds idle{std::chrono::minutes(30)};
  std::chrono::milliseconds lifetime{std::chrono::hours(12)};
  int passwordIterations = kDefaultPasswordIterations;  // the work factor of keys written at login
};

class SessionStore {
 public:
  using NextIdFn = std::function<std::int64_t(DbConnection&)>;
  using ConnectFn = std::function<std::unique_ptr<DbConnection>()>;
  // `nextNumber` hands out session numbers. `connect` opens the connection that hears of sessions ended by
  // other server processes; leave it empty when no other process shares the database.
  explicit SessionStore(NextIdFn nextNumber, ConnectFn connect = {},
                        std::chrono::milliseconds recheck = std::chrono::seconds(5),
                        SessionLimits limits = {});

  // Raises sw::Error with one of the texts above when the login is refused. A stored password key older or
  // weaker than a new one is replaced by a new one.
  Session Login(DbConnection& db, const std::string& userCode, const std::string& password,
                const std::string& position);
  // The open session of a token (also "@token"); nullopt when unknown, ended, idle or too old.
  std::optional<Session> Find(DbConnection& db, const std::string& token);
  // Ends the session of a token; its session number when it was open.
  std::optional<std::int64_t> Logout(DbConnection& db, const std::string& token);
  // Marks the rows of sessions past their idle timeout or lifetime offline (also those of tokens this
  // server cannot check, written before sessions had tokens); the number of rows.
  std::int64_t Sweep(DbConnection& db);

  // The compression a session wants for its replies (the compression of what it sent last; true until it
  // sent something). Kept until the session ends.
  void SetZipReplies(std::int64_t number, bool zipped);
  bool ZipReplies(std::int64_t number);

  const SessionLimits& Limits() const { return limits_; }

 private:
  struct Cached {
    Session session;
    std::chrono::steady_clock::time_point checked;
    std::chrono::steady_clock::time_point lastCall;
    std::chrono::steady_clock::time_point loginAt;
    std::int64_t pendingCalls = 0;
  };
  // Forgets the sessions that other processes announced as ended; false when announcements may be missed
  // (no connection hears them now), so that no kept session may be trusted.
  bool HearEnds();
  // Forgets an ended session, with its compression choice.
  void Forget(std::int64_t number);
  // Marks a session offline and tells the other processes; true when it was open.
  bool End(DbConnection& db, std::int64_t number);
  void SweepNowAndThen(DbConnection& db);

  NextIdFn nextNumber_;
  ConnectFn connect_;
  std::chrono::milliseconds recheck_;
  SessionLimits limits_;
  std::mutex mutex_;
  std::map<std::array<std::uint8_t, 32>, Cached> cache_;  // by the token's SHA-256
  std::map<std::int64_t, bool> zipReplies_;
  std::chrono::steady_clock::time_point nextSweep_;
  // Counts forgotten sessions: a row read while one ended is not kept (it may be the ended one).
  std::uint64_t forgotten_ = 0;
  std::mutex listenMutex_;  // taken before mutex_
  std::unique_ptr<DbConnection> listener_;
  std::chrono::steady_clock::time_point nextListen_;
};

}  // namespace sw::appserver
