/*
 * Holds the rules applied to SQL statements that clients send. It names the secret columns
 * (password and session-token hashes), the forbidden functions and the statement kinds a client
 * may run, and it builds the "@"-prefixed refusal messages. ResultBudget counts a result's size
 * row by row. MayWriteBySql checks a user's write right through their groups. ClientSqlScope opens
 * the sandbox on a connection, and only Commit keeps its work. PreparePgClientRole checks a
 * PostgreSQL role and grants it the tables, but secret-bearing tables are reached only through
 * views that show those columns as NULL.
 */
#include "sw/appserver/SqlSandbox.h"

#include <algorithm>
#include <array>

#include "ClientSql.h"
#include "sw/appserver/Dictionary.h"
#include "sw/appserver/Schema.h"
#include "sw/core/Text.h"

namespace sw::appserver {

const std::vector<SecretColumn>& SecretColumns() {
  // A function-local static, built once on first use, listing table/column pairs.
  static const std::vector<SecretColumn> columns = {{"tUsrUser", "PassHash"}, {"tSysOnline", "TokenHash"}};
  return columns;
}

bool IsSecretColumn(std::string_view table, std::string_view column) {
  // The match is case-insensitive; SQLite's authorizer uses it to turn reads of the column into
  // NULL and to refuse updates of it.
  for (const auto& s : SecretColumns())
    if (SameText(s.table, table) && SameText(s.column, column)) return true;
  return false;
}

// True when any column of the table is secret. Such a table gets a view in PostgreSQL, and inserts
// into it are refused in SQLite.
bool HasSecretColumn(std::string_view table) {
  for (const auto& s : SecretColumns())
    if (SameText(s.table, table)) return true;
  return false;
}

bool IsForbiddenFunction(std::string_view name) {
  // SQLite: extensions and the file functions of its shell and extensions; PostgreSQL: server files, large
  // objects on the server's disk, settings (set_config could take the server's role back), other backends.
  static constexpr std::array<std::string_view, 24> kForbidden = {"load_extension",    "readfile",
                                                                  "writefile",         "edit",
                                                                  "fts3_tokenizer",    "zipfile",
                                                                  "sqlar_compress",    "sqlar_uncompress",
                                                                  "pg_read_file",      "pg_read_binary_file",
                                                                  "pg_ls_dir",         "pg_stat_file",
                                                                  "lo_import",         "lo_export",
                                                                  "set_config",        "pg_terminate_backend",
                                                                  "pg_cancel_backend", "pg_reload_conf",
                                                                  "pg_rotate_logfile", "dblink",
                                                                  "dblink_exec",       "pg_file_write",
                                                                  "pg_logdir_ls",      "pg_promote"};
  // The match is case-insensitive, so "PG_READ_FILE" is caught too.
  for (const auto f : kForbidden)
    if (SameText(f, name)) return true;
  return false;
}

void RefuseClientStatementKind(std::string_view sql) {
  // Transaction control is refused before the leading keyword is looked at.
  RefuseTransactionControl(sql);
  static constexpr std::array<std::string_view, 7> kAllowed = {"SELECT", "WITH",   "VALUES", "INSERT",
                                                               "UPDATE", "DELETE", "REPLACE"};
  const std::string_view first = LeadingKeyword(sql);
  for (const auto k : kAllowed)
    if (SameText(first, k)) return;
  throw Error("@客户端SQL只能是查询或增删改语句，不能执行: " +
              UpperCase(first.empty() ? sql.substr(0, 16) : first));
}

// A type of its own, so callers can tell a missing write right apart from other refusals.
SqlWriteRefused::SqlWriteRefused() : Error("@没有通过SQL修改数据的权限。") {}

std::string SandboxRefusal(std::string_view what) {
  return "@客户端SQL不允许: " + std::string(what);
}

std::string SecretRefusal(std::string_view table, std::string_view column) {
  return "@客户端SQL不能修改口令或会话令牌: " + std::string(table) + "." + std::string(column);
}

std::string ValueTooLarge(std::size_t maxBytes) {
  return "@查询中的单个值超过 " + IntToStr(static_cast<std::int64_t>(maxBytes)) + " 字节的限制。";
}

// Text and blob values cost their length and every other value costs 8. A row of an integer, a
// NULL and a 20-byte text adds 8 + 8 + 20 = 36. A single value larger than maxValueBytes is
// refused at once; the total is checked only when maxResultBytes is above 0.
void ResultBudget::Add(std::span<const DbValue> row) {
  for (const DbValue& v : row) {
    const std::size_t n = v.type == DbColumnType::Text || v.type == DbColumnType::Blob ? v.bytes.size() : 0;
    if (n > rules_.maxValueBytes) throw Error(ValueTooLarge(rules_.maxValueBytes));
    bytes_ += std::max<std::size_t>(n, 8);  // a value costs its place in the row, NULL too
  }
  if (rules_.maxResultBytes > 0 && bytes_ > rules_.maxResultBytes)
    throw Error("@查询结果超过 " + IntToStr(static_cast<std::int64_t>(rules_.maxResultBytes)) +
                " 字节的限制，请缩小查询范围。");
}

std::vector<std::string> DefaultSqlWriteFunctions() {
  // A user needs the delete right on one of these functions to write through SQL.
  return {"200204", "200205"};
}

std::string WriteRefusal(const std::vector<std::string>& functions) {
  return "@没有通过SQL修改数据的权限: 需要功能 " + Join(functions, "、") + " 之一的删除权限。";
}

bool MayWriteBySql(DbConnection& db, std::int64_t userId, const std::vector<std::string>& functions) {
  // With no functions, nobody may write, and no query is run.
  if (functions.empty()) return false;
  std::string sql =
      "SELECT COUNT(*) FROM tUsrUserSub S JOIN tUsrRightFunc R ON R.UGrpCode = S.UGrpCode WHERE S.UserID = ? "
      "AND R.IsDelete = '1' AND R.FunCode IN (";
  std::vector<Variant> params = {Variant(userId)};
  for (std::size_t i = 0; i < functions.size(); ++i) {
    sql += i == 0 ? "?" : ", ?";
    params.emplace_back(functions[i]);
  }
  sql += ")";
  const DbResult r = db.Execute(sql, params);
  // True when any of the user's groups has IsDelete '1' on any of the listed functions.
  return !r.rows.empty() && r.rows[0][0].ToInt64() > 0;
}

// The sandbox opens here. If BeginClientSql throws, the object never exists and its destructor
// does not run.
ClientSqlScope::ClientSqlScope(DbConnection& db, const ClientSqlRules& rules) : db_(db) {
  db_.BeginClientSql(rules);
}

// Ends the sandbox without committing unless Commit ran. Exceptions are swallowed because a
// destructor must not throw.
ClientSqlScope::~ClientSqlScope() {
  if (done_) return;
  try {
    db_.EndClientSql(false);
  } catch (...) {
    // A broken connection: the pool closes it, and its transaction with it.
  }
}

void ClientSqlScope::Commit() {
  // done_ is set first, so that if EndClientSql(true) throws, the destructor does not end the
  // sandbox a second time.
  done_ = true;
  db_.EndClientSql(true);
}

// ---- PostgreSQL roles ----

namespace {

// Role and table names are spliced into statement text, so only names IsSqlName accepts pass. They
// are lower-cased as PostgreSQL does with unquoted names.
std::string PgName(std::string_view name) {
  if (!IsSqlName(std::string(name))) throw Error("not a plain PostgreSQL role name: " + std::string(name));
  return LowerCase(name);
}

}  // namespace

void PreparePgClientRole(DbConnection& db, const std::string& roleName, bool allowSuperuser,
                         std::string& warning) {
  warning.clear();
  const std::string role = PgName(roleName);
  // rows.at throws if the server's own role is not found.
  const DbResult me = db.Execute("SELECT current_user, rolsuper FROM pg_roles WHERE rolname = current_user");
  const std::string owner = me.rows.at(0).at(0).ToString();
  if (me.rows.at(0).at(1).ToBool()) {
    if (!allowSuperuser)
      throw Error("the server connects to PostgreSQL as the superuser \"" + owner +
                  "\": connect as a role that owns the schema and is no superuser (see docs/server.md), or "
                  "start with --pg-allow-superuser");
    warning = "connected to PostgreSQL as the superuser \"" + owner +
              "\" (--pg-allow-superuser): a client statement could take the server's role back; use a role "
              "that is no superuser";
  }
  // One query returns the role's superuser flag, whether the server's role is a member of it, and
  // whether it may execute set_config.
  const DbResult r = db.Execute(
      "SELECT rolsuper, pg_has_role(current_user, oid, 'MEMBER'), "
      "has_function_privilege(oid, 'pg_catalog.set_config(text,text,boolean)', 'EXECUTE') "
      "FROM pg_roles WHERE rolname = ?",
      {Variant(role)});
  if (r.rows.empty())
    throw Error("the PostgreSQL role \"" + role + "\" for client statements is missing: CREATE ROLE " + role +
                " NOLOGIN; GRANT " + role + " TO " + owner + " (see docs/server.md)");
  if (r.rows[0][0].ToBool())
    throw Error("the PostgreSQL role \"" + role + "\" for client statements is a superuser");
  if (!r.rows[0][1].ToBool())
    throw Error("the server's PostgreSQL role \"" + owner + "\" cannot take the role \"" + role +
                "\": GRANT " + role + " TO " + owner);
  // allowSuperuser also waives this check.
  if (r.rows[0][2].ToBool() && !allowSuperuser)
    throw Error(
        "the PostgreSQL role \"" + role +
        "\" may call set_config, with which a statement takes the server's role back: REVOKE EXECUTE ON "
        "FUNCTION pg_catalog.set_config(text, text, boolean) FROM PUBLIC (as a superuser, in this "
        "database; see docs/server.md)");

  // The schema, grants and views are committed together.
  DbTransaction tx(db);
  db.Execute("CREATE SCHEMA IF NOT EXISTS sw_client");
  db.Execute("GRANT USAGE ON SCHEMA public, sw_client TO " + role);
  for (const TableDef& t : SchemaTables()) {
    const std::string table = PgName(t.name);
    // A table without secret columns gets full data rights on public.
    if (!HasSecretColumn(t.name)) {
      db.Execute("GRANT SELECT, INSERT, UPDATE, DELETE ON public." + table + " TO " + role);
      continue;
    }
    // The table itself stays closed; the view of the same name in sw_client comes first in the client's
    // search path and shows the secret columns as NULL. A simple view: rows can be updated and deleted
    // through it, its NULL columns cannot be written.
    db.Execute("REVOKE ALL ON public." + table + " FROM " + role);
    std::string columns;
    for (const ColumnDef& c : t.columns) {
      if (!columns.empty()) columns += ", ";
      // A secret column becomes a NULL of its declared length, so a column of length 64 reads
      // "CAST(NULL AS VARCHAR(64)) AS PassHash".
      columns += IsSecretColumn(t.name, c.name)
                     ? "CAST(NULL AS VARCHAR(" + IntToStr(c.length) + ")) AS " + c.name
                     : c.name;
    }
    db.Execute("CREATE OR REPLACE VIEW sw_client." + table + " AS SELECT " + columns + " FROM public." +
               table);
    // No INSERT is granted, matching the SQLite sandbox, which refuses inserts into tables with
    // secret columns.
    db.Execute("GRANT SELECT, UPDATE, DELETE ON sw_client." + table + " TO " + role);
  }
  // These two views may only be read.
  db.Execute("GRANT SELECT ON public.vUsrOprAnalysis, public.vSysOnline TO " + role);
  tx.Commit();
}

}  // namespace sw::appserver
