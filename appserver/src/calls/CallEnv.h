#pragma once
// What the calls work with: the server's options, database pool, class dictionary and sessions, and the
// rules every call shares (the caller's session, received packets inflated, replies compressed the way the
// session last sent).
#include <cstdint>
#include <functional>
#include <string>

#include "calls/CallTable.h"
#include "sw/appserver/AppServer.h"
#include "sw/appserver/LoginThrottle.h"

namespace sw::appserver {

class CallEnv {
 public:
  using NextIdFn = std::function<std::int64_t(DbConnection&, std::int32_t classId, std::int32_t propId)>;
  CallEnv(const AppServerOptions& options, DbPool& pool, ClassDictionary& dictionary, SessionStore& sessions,
          LoginThrottle& throttle, NextIdFn nextId)
      : options_(options),
        pool_(pool),
        dictionary_(dictionary),
        sessions_(sessions),
        throttle_(throttle),
        nextId_(std::move(nextId)) {}

  const AppServerOptions& Options() const { return options_; }
  DbPool& Pool() { return pool_; }
  ClassDictionary& Dictionary() { return dictionary_; }
  SessionStore& Sessions() { return sessions_; }
  LoginThrottle& Throttle() { return throttle_; }
  std::int64_t NextId(DbConnection& db, std::int32_t classId, std::int32_t propId) {
    return nextId_(db, classId, propId);
  }

  // The open session of the token a call carries; raises kSessionInvalid when there is none. The log line
  // names the session by its number from here on (a refused text is logged as sent: it opens nothing).
  Session OpenSession(DbConnection& db, const std::string& loginId, CallStats& stats);
  // A packet as a client sent it: inflated when it is a zlib stream (`zipped` tells), else unchanged. Blank
  // stays blank; anything but a byte array is refused.
  Variant Unpack(const Variant& packet, bool& zipped) const;
  // Replies to a session follow the compression of the packets it last sent (compressed until it sent one).
  void RememberZip(const Session& session, bool zipped) { sessions_.SetZipReplies(session.loginId, zipped); }
  Variant PackFor(const Session& session, const Variant& packet);

 private:
  const AppServerOptions& options_;
  DbPool& pool_;
  ClassDictionary& dictionary_;
  SessionStore& sessions_;
  LoginThrottle& throttle_;
  NextIdFn nextId_;
};

}  // namespace sw::appserver
