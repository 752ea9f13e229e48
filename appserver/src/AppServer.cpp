#include "sw/appserver/AppServer.h"

#include "calls/CallEnv.h"
#include "calls/CallTable.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <ctime>

#include "sw/appserver/Schema.h"
#include "sw/appserver/Seed.h"
#include "sw/core/DateTime.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/dispatch/ServerObjects.h"

namespace sw::appserver {

namespace {

void AppendInt(std::string& out, std::int64_t v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

// The local time of a log line, "yyyy-mm-dd hh:nn:ss.zzz" as Now() gives it. The part up to the seconds is
// formatted once a second per thread (local time changes its offset only at the start of a second), so a line
// costs no calendar arithmetic.
void AppendLogTime(std::string& out) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto second = floor<seconds>(now);
  thread_local sys_seconds formattedSecond{};
  thread_local std::string formatted;
  if (formatted.empty() || second != formattedSecond) {
    const std::time_t t = system_clock::to_time_t(second);
    std::tm local{};
    localtime_r(&t, &local);
    formatted = FormatDateTime("yyyy-mm-dd hh:nn:ss",
                               EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                              local.tm_hour, local.tm_min, local.tm_sec));
    formattedSecond = second;
  }
  out += formatted;
  const auto ms = static_cast<int>(duration_cast<milliseconds>(now - second).count());
  const char frac[] = {'.', static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                       static_cast<char>('0' + ms % 10)};
  out.append(frac, sizeof frac);
}

// A duration in milliseconds with three decimals, rounded to the nearest microsecond ("0.000" format).
void AppendMilliseconds(std::string& out, std::chrono::steady_clock::duration d) {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  const std::int64_t us = ns <= 0 ? 0 : (ns + 500) / 1000;
  AppendInt(out, us / 1000);
  const auto frac = static_cast<int>(us % 1000);
  const char text[] = {'.', static_cast<char>('0' + frac / 100), static_cast<char>('0' + frac / 10 % 10),
                       static_cast<char>('0' + frac % 10)};
  out.append(text, sizeof text);
}

// A text of a log line (login id as sent, error message): line breaks and NUL bytes become spaces, so that
// every call stays one whole line whatever a client sends.
void AppendLogText(std::string& out, std::string_view text) {
  const std::size_t from = out.size();
  out += text;
  for (std::size_t i = from; i < out.size(); ++i) {
    if (out[i] == '\n' || out[i] == '\r' || out[i] == '\0') out[i] = ' ';
  }
}

}  // namespace

AppServer::AppServer(AppServerOptions options)
    : options_(std::move(options)),
      pool_(OpenDbConnector(options_.database), options_.statementTimeout,
            options_.dbConnections == 0 ? DefaultPoolSize() : options_.dbConnections),
      sessions_([this](DbConnection& db) { return NextId(db, 2007, 1); },
                // Server processes share a PostgreSQL database and hear of each other's logouts.
                pool_.Connector().Dialect() == DbDialect::Postgres
                    ? SessionStore::ConnectFn([this] { return pool_.Connector().Connect(); })
                    : SessionStore::ConnectFn(),
                std::chrono::seconds(5),
                SessionLimits{options_.sessionIdle, options_.sessionLifetime, options_.passwordIterations}),
      throttle_(options_.loginThrottle) {
  if (options_.seedDir.empty()) options_.seedDir = DefaultSeedDir();
  if (options_.logFile == "-") {
    log_ = stderr;
  } else if (!options_.logFile.empty()) {
    log_ = std::fopen(options_.logFile.c_str(), "a");
    if (log_ == nullptr) throw Error("cannot open the log file " + options_.logFile);
    ownLog_ = true;
  }
  // A terminal (or standard error) shows every line at once. A log file is written in blocks, at least once a
  // second while calls come in, and wholly when the server stops: a flush per line would cost a system call
  // on every call.
  logEachLine_ = log_ != nullptr && (!ownLog_ || isatty(fileno(log_)) != 0);
  if (log_ != nullptr && !logEachLine_) std::setvbuf(log_, nullptr, _IOFBF, std::size_t{64} * 1024);
  logFlushed_ = std::chrono::steady_clock::now();
}

AppServer::~AppServer() {
  if (ownLog_) std::fclose(log_);
}

bool AppServer::Initialize() {
  auto db = pool_.Acquire();
  const bool created = EnsureSchema(*db);
  if (db->Dialect() == DbDialect::Postgres) {
    std::string warning;
    PreparePgClientRole(*db, options_.pgClientRole, options_.pgAllowSuperuser, warning);
    if (!warning.empty()) std::fprintf(stderr, "staffwatch-server: warning: %s\n", warning.c_str());
  }
  LoadDictionarySeeds(*db, options_.seedDir);
  if (options_.demo) LoadDemoData(*db, options_.seedDir, options_.passwordIterations);
  dictionary_.Invalidate();
  // Sessions of an earlier run that went idle meanwhile (and those from before sessions had tokens) end.
  sessions_.Sweep(*db);
  return created;
}

std::int64_t AppServer::NextId(DbConnection& db, std::int32_t classId, std::int32_t propId) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto r = db.Execute(
        "UPDATE tSysNewID SET LastID = LastID + 1 WHERE ClassID = ? AND PropID = ? RETURNING LastID",
        {Variant(classId), Variant(propId)});
    if (!r.rows.empty()) return r.rows[0][0].ToInt64();
    // First id of this class and property: continue after the largest value already stored.
    std::int64_t start = 0;
    std::string table, field;
    if (classId == 0) {
      table = "tSysSysLog";
      field = "LogId";
    } else {
      try {
        const auto cls = dictionary_.Get(db, classId);
        if (const TSysPropDescRec* p = cls->FindPropId(propId); p != nullptr) {
          table = cls->rec.TableName;
          field = cls->OwnColumn(*p);
        }
      } catch (const Error&) {
        // An id of a class the dictionary lacks simply starts at 1.
      }
    }
    if (IsSqlName(table) && !field.empty()) {
      try {
        const auto m = db.Execute("SELECT MAX(" + field + ") FROM " + table);
        if (!m.rows.empty() && !m.rows[0][0].IsNull()) {
          start = m.rows[0][0].IsNumeric() ? m.rows[0][0].ToInt64()
                                           : TryStrToInt64(m.rows[0][0].ToString()).value_or(0);
        }
      } catch (const Error&) {
        // Not a numeric column (or a view): start at 1.
      }
    }
    db.Execute("INSERT INTO tSysNewID (ClassID, PropID, LastID) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
               {Variant(classId), Variant(propId), Variant(start)});
  }
  throw Error("cannot hand out a new id");
}

void AppServer::LogCall(const CallStats& s) {
  if (log_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  // The line is built in a buffer of the thread, which keeps its capacity from call to call.
  thread_local std::string line;
  line.clear();
  AppendLogTime(line);
  line += " login=";
  if (s.session.empty())
    line += '-';
  else
    AppendLogText(line, s.session);
  line += " call=";
  line += s.name;
  line += " ms=";
  AppendMilliseconds(line, now - s.start);
  line += " rows=";
  AppendInt(line, s.rows);
  if (!s.error.empty()) {
    line += " error=";
    AppendLogText(line, s.error);
  }
  if (!s.detail.empty()) {
    line += " detail=";
    AppendLogText(line, s.detail);
  }
  line += '\n';
  std::lock_guard<std::mutex> lock(logMutex_);
  std::fwrite(line.data(), 1, line.size(), log_);
  if (logEachLine_ || now - logFlushed_ >= std::chrono::seconds(1)) {
    std::fflush(log_);
    logFlushed_ = now;
  }
}

void AppServer::Register(Dispatcher& d) {
  d.AddObject(kIcommObject);
  d.AddObject(kIGeneralObject);
  d.AddAlias(kIcommClassId, kIcommObject);
  d.AddAlias(kIGeneralClassId, kIGeneralObject);

  env_ = std::make_unique<CallEnv>(options_, pool_, dictionary_, sessions_, throttle_,
                                   [this](DbConnection& db, std::int32_t classId, std::int32_t propId) {
                                     return NextId(db, classId, propId);
                                   });
  CallTable table;
  for (const auto add : kCallGroups) add(table, *env_);
  for (const CallDef& def : table.Calls()) {
    if (def.failure == CallFailure::Unlogged) {
      d.Register(def.object, def.number, [body = def.body](CallContext& ctx, std::vector<Variant>& args) {
        CallStats s;
        return body(ctx, args, s);
      });
      continue;
    }
    d.Register(def.object, def.number, [this, def](CallContext& ctx, std::vector<Variant>& args) {
      CallStats s;
      s.name = def.name;
      Variant reply;
      try {
        reply = def.body(ctx, args, s);
      } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const Error*>(&e);
        switch (def.failure) {
          case CallFailure::TextReply:
            // A fault that is not the call's own error is reported as an internal one.
            s.error = error != nullptr ? std::string(e.what()) : std::string("@服务器内部错误: ") + e.what();
            reply = Variant(s.error);
            break;
          case CallFailure::FixedReply:
            s.error = e.what();
            reply = def.failureReply;
            if (def.onError) def.onError(args, s.error);
            break;
          case CallFailure::Raise:
          case CallFailure::Unlogged:
            s.error = e.what();
            LogCall(s);
            throw Error(s.error);
        }
      }
      // A connection that carries an open session's token is logged in (a client that reconnects goes on
      // with its token without a new login).
      if (s.sessionOpen) ctx.authenticated = true;
      LogCall(s);
      return reply;
    });
  }
}

}  // namespace sw::appserver
