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

DbResult RunClientStatement(CallEnv& env, DbConnection& db, const Session& session, const std::string& sql) {
  ClientSqlRules rules = ReaderRules(env);
  auto run = [&] {
    ClientSqlScope scope(db, rules);
    DbResult r = db.Execute(sql);
    scope.Commit();
    return r;
  };
  try {
    return run();
  } catch (const SqlWriteRefused&) {
    // Decided outside the refused statement's transaction, which has ended.
    if (!MayWriteBySql(db, session.userId, env.Options().sqlWriteFunctions))
      throw Error(WriteRefusal(env.Options().sqlWriteFunctions));
  }
  rules.mayWrite = true;
  return run();
}

}  // namespace sw::appserver
