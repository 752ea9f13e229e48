#pragma once
// Statements that clients send as text, run in their sandbox (see SqlSandbox.h) with this server's rules.
#include <string>
#include <string_view>
#include <vector>

#include "calls/CallEnv.h"
#include "sw/appserver/SqlSandbox.h"

namespace sw::appserver {

// The sandbox rules of a client's statements on this server: its limits, its PostgreSQL client role, no
// writes.
ClientSqlRules ReaderRules(const CallEnv& env);

// Runs a statement a client sent (OpenSQL, ExecSQL, QueryData, QueryTable) and commits it. It runs as a read
// first; a write refused there runs again with writes allowed when the session's user holds the right (the
// delete right on one of the server's SQL write functions), and is refused with a text naming them
// otherwise. A query's rows are collected within the call's limits.
DbResult RunClientStatement(CallEnv& env, DbConnection& db, const Session& session, const std::string& sql);
// Runs several statements of a client the same way in one transaction: all of them take effect or none.
std::vector<DbResult> RunClientStatements(CallEnv& env, DbConnection& db, const Session& session,
                                          const std::vector<std::string_view>& statements);

}  // namespace sw::appserver
