// SQL and queries: statements and queries a client sends as text (OpenSQL, the enciphered ExecSQL, and
// QueryData).
#include "ClientSql.h"
#include "calls/CallEnv.h"
#include "calls/ClientStatements.h"
#include "sw/appserver/ClassQuery.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"
#include "sw/formats/UDesCrypt.h"

namespace sw::appserver {

void AddSqlCalls(CallTable& table, CallEnv& env) {
  // OpenSQL takes argument 0 as the login id and argument 1 as the statement. No failure mode is
  // given here, so errors follow the table's default handling.
  table.Add(
      {kIcommObject, rcOpenSQL, "OpenSQL", [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
         auto db = env.Pool().Acquire();
         const Session se = env.OpenSession(*db, TextArg(args, 0), s);
         const std::string sql = Trim(TextArg(args, 1));
         if (sql.empty()) throw Error("@SQL语句为空。");
         // Checked on the trimmed text before anything reaches the sandbox.
         RefuseTransactionControl(sql);
         const DbResult r = RunClientStatement(env, *db, se, sql);
         // A statement without result columns, such as an UPDATE, replies with its affected-row
         // count. A query replies with its rows packed for the session.
         if (r.columns.empty()) {
           s.rows = r.affected;
           return Variant(static_cast<std::int32_t>(r.affected));
         }
         s.rows = static_cast<std::int64_t>(r.rows.size());
         return env.PackFor(se, PacketFromResult(r));
       }});

  // Argument 1 is the login id and argument 2 the enciphered SQL. Argument 0 is a status that
  // stays 0 until every statement has run, then becomes 1. For "UPDATE ...; DELETE ..." changing 3
  // and 0 rows, the reply is [3, 0] and the logged row count is 3.
  table.Add({kIcommObject, rcExecSQL, "ExecSQL",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               Arg(args, 2);
               args[0] = Variant(std::int32_t{0});
               auto db = env.Pool().Acquire();
               const Session se = env.OpenSession(*db, TextArg(args, 1), s);
               std::string sql;
               try {
                 sql = Trim(DecryptText(TextArg(args, 2)));
               } catch (const Error& e) {
                 throw Error(std::string("@SQL密文错误: ") + e.what());
               }
               // Several statements separated by ";" run in one transaction; the result tells how many rows
               // each of them changed.
               const std::vector<std::string_view> statements = SplitStatements(sql);
               if (statements.empty()) throw Error("@SQL语句为空。");
               // Every statement is checked before any of them runs, so one refusal stops the
               // whole batch untouched.
               for (const std::string_view statement : statements) RefuseTransactionControl(statement);
               std::vector<Variant> counts;
               s.rows = 0;
               for (const DbResult& r : RunClientStatements(env, *db, se, statements)) {
                 s.rows += r.affected;
                 counts.emplace_back(static_cast<std::int64_t>(r.affected));
               }
               args[0] = Variant(std::int32_t{1});
               return Variant::Array(std::move(counts));
             },
             CallFailure::FixedReply, Variant(),
             [](std::vector<Variant>& args, const std::string&) {
               // On failure the status is reset to 0, and the fixed reply is a blank value instead
               // of a count array.
               if (!args.empty()) args[0] = Variant(std::int32_t{0});
             }});

  // Argument 0 is the login id and argument 2 the SQL; argument 3 receives the packed result. The
  // reply is 1 on success and -1 on failure, and the row count goes only to the call statistics.
  table.Add({kIcommObject, rcQueryData, "QueryData",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               Arg(args, 4);
               args[3] = Variant();
               auto db = env.Pool().Acquire();
               const Session se = env.OpenSession(*db, TextArg(args, 0), s);
               const std::string sql = Trim(TextArg(args, 2));
               if (sql.empty()) throw Error("@SQL语句为空。");
               RefuseTransactionControl(sql);
               const DbResult r = RunClientStatement(env, *db, se, sql);
               s.rows = static_cast<std::int64_t>(r.rows.size());
               args[3] = env.PackFor(se, PacketFromResult(r));
               return Variant(std::int32_t{1});
             },
             CallFailure::FixedReply, Variant(std::int32_t{-1})});
}

}  // namespace sw::appserver
