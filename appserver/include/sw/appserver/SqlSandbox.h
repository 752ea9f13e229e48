#pragma once
// What SQL sent by a client may touch. The protocol lets a client send SQL as text (OpenSQL, ExecSQL,
// QueryData, QueryTable, the conditions of searches, reads and print counts); such statements run in a
// sandbox on their connection (DbConnection::BeginClientSql):
//
// - only queries and INSERT / UPDATE / DELETE (REPLACE on SQLite) run: no ATTACH or DETACH, PRAGMA, SET,
//   transaction control, DDL, COPY, DO, CALL, GRANT ...;
// - no function that touches files, runs programs or loads code;
// - the secret columns (password keys, session token hashes) read as NULL and are never written;
// - writes only when the rules allow them: the server decides from the rights tables who may write through
//   client SQL (MayWriteBySql), reads stay open to every logged-in user;
// - a single value is at most `maxValueBytes`; the statement timeout of the connection holds as always.
//
// SQLite enforces this with an authorizer (sqlite3_set_authorizer) consulted while a client statement is
// compiled, and SQLITE_LIMIT_LENGTH. PostgreSQL runs the statement inside the call's transaction under a
// second, narrower role (SET LOCAL ROLE): that role has no DDL, no file or program functions (the server's
// own role is no superuser), and reads the tables with secret columns through views of the schema
// "sw_client" that show those columns as NULL; a client without the write right runs in a READ ONLY
// transaction.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sw/appserver/Db.h"
#include "sw/core/Error.h"

namespace sw::appserver {

// A column clients never see nor write.
struct SecretColumn {
  std::string_view table;
  std::string_view column;
};
// tUsrUser.PassHash and tSysOnline.TokenHash.
const std::vector<SecretColumn>& SecretColumns();
bool IsSecretColumn(std::string_view table, std::string_view column);
// Whether a table holds a secret column (clients may not insert rows into it: the row would carry one).
bool HasSecretColumn(std::string_view table);
// Functions a client statement may not call (files, programs, extensions), by name without regard to case.
bool IsForbiddenFunction(std::string_view name);

// The statement kinds a client may send: its first keyword after blanks, comments and opening parentheses
// must be SELECT, WITH, VALUES, INSERT, UPDATE, DELETE or REPLACE. Raises sw::Error with a clear text
// otherwise (transaction control keeps its own text, see ClientSql.h).
void RefuseClientStatementKind(std::string_view sql);

// Raised when a client statement would write but its rules do not allow writes; the caller may look up the
// user's right and run the statement again with writes allowed (or pass the text on).
class SqlWriteRefused : public Error {
 public:
  SqlWriteRefused();
};

// The refusals of the sandbox, as the client reads them.
std::string SandboxRefusal(std::string_view what);  // "@客户端SQL不允许...: what"
std::string SecretRefusal(std::string_view table, std::string_view column);
std::string ValueTooLarge(std::size_t maxBytes);

// Counts the result of a client statement against its rules as rows arrive; raises sw::Error with a clear
// text at the first value or byte over a limit (so a result is never held whole before it is refused).
class ResultBudget {
 public:
  explicit ResultBudget(const ClientSqlRules& rules) : rules_(rules) {}
  void Add(std::span<const DbValue> row);

 private:
  const ClientSqlRules& rules_;
  std::size_t bytes_ = 0;
};

// The functions whose delete right lets a user write through client SQL by default: the purge screens of
// deleted users and of deleted employees.
std::vector<std::string> DefaultSqlWriteFunctions();
// The text of a refused write, naming the functions one of whose delete right is needed.
std::string WriteRefusal(const std::vector<std::string>& functions);
// Whether the user holds the delete right (IsDelete = '1') on one of `functions` through one of his groups.
bool MayWriteBySql(DbConnection& db, std::int64_t userId, const std::vector<std::string>& functions);

// PostgreSQL: the role client statements run under by default.
constexpr const char* kDefaultPgClientRole = "staffwatch_client";
// PostgreSQL: checks the roles and gives the client role what it may use. Refuses (sw::Error) a superuser
// connection unless `allowSuperuser` (then `warning` receives a text to show), a client role that is
// missing, that the server's role cannot take, that is a superuser, or that may call set_config (with it,
// a statement could take the server's role back). Then (idempotently) makes the views of "sw_client" and
// grants the client role reading of every table and view, writing of the tables without secret columns,
// and reading, updating and deleting (not inserting) through the views.
void PreparePgClientRole(DbConnection& db, const std::string& role, bool allowSuperuser,
                         std::string& warning);

// A client statement's sandbox for the lifetime of the object: begins it (on PostgreSQL with the call's
// transaction) and ends it; Commit makes its writes last, otherwise they are rolled back.
class ClientSqlScope {
 public:
  ClientSqlScope(DbConnection& db, const ClientSqlRules& rules);
  ~ClientSqlScope();
  ClientSqlScope(const ClientSqlScope&) = delete;
  ClientSqlScope& operator=(const ClientSqlScope&) = delete;
  void Commit();

 private:
  DbConnection& db_;
  bool done_ = false;
};

}  // namespace sw::appserver
