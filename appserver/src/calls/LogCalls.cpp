// Logs and print counts: the operation and system log lines a client writes, and the print date and count
// of printed records.
#include "DbValues.h"
#include "calls/CallEnv.h"
#include "calls/ClientStatements.h"
#include "sw/core/DateTime.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"

namespace sw::appserver {
namespace {

// Opens the session named by argument 0, then inserts one row with argument 1 as the source and
// argument 2 as the message, both stamped with NowText(). The operation flag chooses the table.
// The operation log also records the user id, name and organisation, while the system log keeps
// only the login id and user code. Each table draws its LogId from NextId with its own first
// argument.
Variant WriteLog(CallEnv& env, std::vector<Variant>& args, CallStats& s, bool operation) {
  auto db = env.Pool().Acquire();
  const Session se = env.OpenSession(*db, TextArg(args, 0), s);
  const std::string source = TextArg(args, 1);
  const std::string message = TextArg(args, 2);
  if (operation) {
    db->Execute(
        "INSERT INTO tSysOprLog (LogId, LoginId, UserId, UserCode, UserName, OrgCode, LogTime, Source, "
        "Message) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {Variant(env.NextId(*db, 1017, 1)), Variant(se.loginId), Variant(se.userId), Variant(se.userCode),
         Variant(se.userName), Variant(se.orgCode), Variant(NowText()), Variant(source), Variant(message)});
  } else {
    db->Execute(
        "INSERT INTO tSysSysLog (LogId, LoginId, UserCode, LogTime, Source, Message) VALUES (?, ?, ?, ?, ?, "
        "?)",
        {Variant(env.NextId(*db, 0, 1)), Variant(se.loginId), Variant(se.userCode), Variant(NowText()),
         Variant(source), Variant(message)});
  }
  // Exactly one row is inserted per call, and the reply is always 1 on success.
  s.rows = 1;
  return Variant(std::int32_t{1});
}

}  // namespace

void AddLogCalls(CallTable& table, CallEnv& env) {
  // Both log calls share WriteLog and differ only in the flag. Any failure replies a fixed -1
  // rather than raising to the client.
  table.Add({kIcommObject, rcWriteOprLog, "WriteOprLog",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               return WriteLog(env, args, s, true);
             },
             CallFailure::FixedReply, Variant(std::int32_t{-1})});
  table.Add({kIcommObject, rcWriteSysLog, "WriteSysLog",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               return WriteLog(env, args, s, false);
             },
             CallFailure::FixedReply, Variant(std::int32_t{-1})});

  // Arguments: 0 login id, 1 reply text, 2 class id, 3 date field name, 4 count field name, 5
  // print time, 6 count increment, 7 condition. The reply is the number of rows updated, -2 when
  // none matched, and -1 on failure.
  table.Add({kIcommObject, rcSetPrintTimes, "SetPrintTimes",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               Arg(args, 7);
               // Cleared first, so a successful update leaves no stale text here; only the
               // no-match branch and the failure handler fill it.
               args[1] = Variant(std::string());
               auto db = env.Pool().Acquire();
               env.OpenSession(*db, TextArg(args, 0), s);
               const auto cls = env.Dictionary().Get(*db, IntArg(args, 2));
               // Maps a field name, trimmed, to the class's own column. An unknown name, or a
               // field with no own column, fails with the class id and the name as sent.
               auto field = [&](const std::string& name) {
                 const TSysPropDescRec* p = cls->FindField(Trim(name));
                 const std::string_view column = p == nullptr ? std::string_view() : cls->OwnColumn(*p);
                 if (column.empty())
                   throw Error("@类 " + IntToStr(cls->rec.ClassID) + " 没有字段 " + name + "。");
                 return std::string(column);
               };
               const std::string dateField = field(TextArg(args, 3));
               const std::string countField = field(TextArg(args, 4));
               const std::string cond = Trim(TextArg(args, 7));
               // An empty condition would count a print on every row of the table.
               if (cond.empty()) throw Error("@记录打印次数需要条件：条件为空，没有更新任何记录。");
               // A blank time means now and a blank increment means 1. A count column holding NULL
               // becomes COALESCE(NULL, 0) + 1 = 1 instead of staying NULL.
               const TDateTime when = args[5].IsBlank() ? Now() : args[5].ToDateTime();
               const std::int64_t add = args[6].IsBlank() ? 1 : args[6].ToInt64();
               // The condition is the client's SQL: the update runs in its sandbox, which lets it change
               // this class's table only.
               ClientSqlRules rules = ReaderRules(env);
               // Widens the read-only rules just enough for this UPDATE to change the class's own
               // table.
               rules.printTable = cls->rec.TableName;
               ClientSqlScope tx(*db, rules);
               const auto r =
                   db->Execute("UPDATE " + cls->rec.TableName + " SET " + dateField + " = ?, " + countField +
                                   " = COALESCE(" + countField + ", 0) + ?" + " WHERE " + cond,
                               {Variant(FormatDateTime("yyyy-mm-dd hh:nn:ss", when)), Variant(add)});
               tx.Commit();
               s.rows = r.affected;
               // Zero matching rows gets its own reply, -2, so the client can tell it apart from a
               // failure (-1).
               if (r.affected == 0) {
                 args[1] = Variant(std::string("没有符合条件的记录。"));
                 return Variant(std::int32_t{-2});
               }
               return Variant(static_cast<std::int32_t>(r.affected));
             },
             CallFailure::FixedReply, Variant(std::int32_t{-1}),
             [](std::vector<Variant>& args, const std::string& error) {
               // The error text goes to the reply-text argument only when the client sent that
               // slot.
               if (args.size() > 1) args[1] = Variant(error);
             }});
}

}  // namespace sw::appserver
