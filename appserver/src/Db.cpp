/*
 * Holds the backend-independent parts of database access: column lookup in a result, conversion
 * between Variant and DbValue, and base behaviour that a backend may override. ExecuteEach reports
 * each row of an Execute result to a callback. DbTransaction begins on construction and rolls back
 * on destruction unless Commit succeeded. OpenDbConnector chooses a SQLite or PostgreSQL connector
 * from the location's prefix.
 */
#include "sw/appserver/Db.h"

#include "DbBackends.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw::appserver {

int DbResult::ColumnIndex(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The match ignores case, the first matching column wins, and -1 means the result has no such
    // column.
    if (SameText(columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// SQLite takes the write lock at once: a deferred transaction that reads first and writes later can fail with
// "database is locked" when another connection wrote in between, which the busy timeout cannot resolve.
std::size_t DbConnection::ExecuteEach(std::string_view sql, const std::vector<Variant>& params,
                                      const RowFn& row) {
  // The whole result is read before the first callback runs, so the callback sees rows only after
  // the statement has finished, and the count returned is the number of rows read.
  const DbResult r = Execute(sql, params);
  std::vector<DbValue> values;
  for (const auto& v : r.rows) {
    // One vector is reused for every row, so the callback's values are valid only during that
    // call.
    values.clear();
    for (const Variant& x : v) values.push_back(DbValue::Of(x));
    row(r.columns, values);
  }
  return r.rows.size();
}

Variant DbValue::ToVariant() const {
  switch (type) {
    case DbColumnType::Null:
      return Variant::Null();
    case DbColumnType::Integer:
      return Variant(integer);
    case DbColumnType::Float:
      return Variant(real);
    case DbColumnType::Boolean:
      // Any nonzero integer reads back as true.
      return Variant(integer != 0);
    case DbColumnType::Blob:
      return Variant::Bytes(bytes);
    case DbColumnType::Text:
      break;
  }
  // Text leaves the switch and lands here, where its bytes are copied into a new string.
  return Variant(std::string(bytes));
}

DbValue DbValue::Of(const Variant& v) {
  DbValue d;
  // Empty and Null leave the default-constructed value. The three integer widths all become a
  // 64-bit Integer, and any type without a case, such as Date, raises an Error that names the
  // type.
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
      break;
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64:
      d.type = DbColumnType::Integer;
      d.integer = v.ToInt64();
      break;
    case VarType::Double:
      d.type = DbColumnType::Float;
      d.real = v.ToDouble();
      break;
    case VarType::Boolean:
      d.type = DbColumnType::Boolean;
      d.integer = v.ToBool() ? 1 : 0;
      break;
    case VarType::ByteArray: {
      const auto& b = v.AsBytes().bytes;
      d.type = DbColumnType::Blob;
      d.bytes = std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
      break;
    }
    case VarType::Text:
      d.type = DbColumnType::Text;
      d.bytes = v.AsText();
      break;
    default:
      throw Error(std::string("a value of type ") + VarTypeName(v.Type()) + " is not a database value");
  }
  return d;
}

// By default a connection supports no notifications: Listen answers false, Notify does nothing and
// TakeNotices returns nothing.
bool DbConnection::Listen(std::string_view) {
  return false;
}
void DbConnection::Notify(std::string_view, std::string_view) {}
std::vector<std::string> DbConnection::TakeNotices() {
  return {};
}

void DbConnection::BeginClientSql(const ClientSqlRules&) {
  // A backend that does not override BeginClientSql refuses client statements entirely.
  throw Error("@此数据库连接不能执行客户端SQL。");
}
void DbConnection::EndClientSql(bool) {}

void DbConnection::Begin() {
  // SQLite opens with BEGIN IMMEDIATE; every other dialect uses a plain BEGIN.
  Execute(Dialect() == DbDialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}
void DbConnection::Commit() {
  Execute("COMMIT");
}
void DbConnection::Rollback() {
  Execute("ROLLBACK");
}

DbTransaction::DbTransaction(DbConnection& db) : db_(db) {
  // When Begin throws, the object never exists, so its destructor never issues a rollback.
  db_.Begin();
}

DbTransaction::~DbTransaction() {
  // Only a successful Commit sets done_. A Commit that throws leaves it false, and the destructor
  // then still tries to roll back.
  if (done_) return;
  try {
    // The destructor swallows every exception, so an unwinding stack is never ended by a second
    // throw.
    db_.Rollback();
  } catch (...) {
    // The connection is broken; the backend drops the transaction with it.
  }
}

void DbTransaction::Commit() {
  db_.Commit();
  done_ = true;
}

std::unique_ptr<DbConnector> OpenDbConnector(const std::string& url) {
  const std::string trimmed = Trim(url);
  if (StartsWithText(trimmed, "sqlite://")) return MakeSqliteConnector(trimmed.substr(9));
  if (StartsWithText(trimmed, "sqlite:")) return MakeSqliteConnector(trimmed.substr(7));
  if (StartsWithText(trimmed, "postgresql://") || StartsWithText(trimmed, "postgres://")) {
    // URL forms go to the connector whole, but the bare "postgresql:" form at the next test loses
    // its 11-character prefix: "postgresql:host=db" becomes "host=db".
    return MakePostgresConnector(trimmed);
  }
  if (StartsWithText(trimmed, "postgresql:")) return MakePostgresConnector(trimmed.substr(11));
  // The message shows the location as given, before trimming.
  throw Error("unknown database location \"" + url + "\": use sqlite:FILE or postgresql://...");
}

}  // namespace sw::appserver
