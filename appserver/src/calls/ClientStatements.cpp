/*
 * Runs a client's statements in a sandbox that refuses writes, and commits only after every
 * statement has succeeded. When a write is refused, the session user's right is checked outside
 * that transaction. Without the right, the call fails with a text naming the write functions. With
 * it, the whole batch runs again from the first statement, with writes allowed.
 */
#include "calls/ClientStatements.h"

namespace sw::appserver {

ClientSqlRules ReaderRules(const CallEnv& env) {
  const AppServerOptions& o = env.Options();
  ClientSqlRules rules;
  rules.maxValueBytes = o.maxValueBytes;
  rules.maxResultBytes = o.maxPacket;
  rules.pgRole = o.pgClientRole;
  return rules;
}

std::vector<DbResult> RunClientStatements(CallEnv& env, DbConnection& db, const Session& session,
                                          const std::vector<std::string_view>& statements) {
  ClientSqlRules rules = ReaderRules(env);
  auto run = [&] {
    ClientSqlScope scope(db, rules);
    std::vector<DbResult> results;
    for (const std::string_view sql : statements) results.push_back(db.Execute(sql));
    scope.Commit();
    return results;
  };
  try {
    return run();
  } catch (const SqlWriteRefused&) {
    // Decided outside the refused statement's transaction, which has ended.
    if (!MayWriteBySql(db, session.userId, env.Options().sqlWriteFunctions))
      throw Error(WriteRefusal(env.Options().sqlWriteFunctions));
  }
  // Reached only after a refused write whose user holds the right.
  rules.mayWrite = true;
  return run();
}

DbResult RunClientStatement(CallEnv& env, DbConnection& db, const Session& session, const std::string& sql) {
  return std::move(RunClientStatements(env, db, session, {sql}).front());
}

}  // namespace sw::appserver
