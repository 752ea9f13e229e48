// The shared backend: a PostgreSQL database reached through libpq, a connection per worker, with a statement
// timeout set on every connection.
#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DbBackends.h"
#include "DbValues.h"
#include "sw/appserver/Dictionary.h"
#include "sw/appserver/SqlSandbox.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

// PostgreSQL type numbers of the columns we read (pg_type.oid).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

DbColumnType TypeOf(Oid oid) {
  switch (oid) {
    case kBool:
      return DbColumnType::Boolean;
    case kBytea:
      return DbColumnType::Blob;
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
      return DbColumnType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return DbColumnType::Float;
    default:
      return DbColumnType::Text;
  }
}

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

}  // namespace

// Rewrites "?" placeholders as $1, $2, ...; a "?" inside quotes or a comment stays as it is.
std::string PostgresPlaceholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int n = 0;
  char quote = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote != 0) {
      out += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const std::size_t end = sql.find('\n', i);
      const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
      out.append(sql.substr(i, stop - i));
      i = stop - 1;
    } else if (c == '?') {
      out += '$' + IntToStr(++n);
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// The settings of every session: UTF-8, no notices, and no transaction left idle for more than a minute (a
// connection that a fault left inside one gives its locks back instead of holding them until it is closed).
constexpr const char* kSessionSetup =
    "SET client_encoding = 'UTF8'; SET client_min_messages = warning; "
    "SET idle_in_transaction_session_timeout = 60000;";

class PostgresConnection final : public DbConnection {
 public:
  explicit PostgresConnection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    if (conn_ == nullptr) throw Error("cannot connect to PostgreSQL: out of memory");
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string msg = Trim(PQerrorMessage(conn_));
      PQfinish(conn_);
      throw Error("cannot connect to PostgreSQL: " + msg);
    }
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    ExecuteScript(kSessionSetup);
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  DbDialect Dialect() const override { return DbDialect::Postgres; }

  DbResult Execute(std::string_view sql, const std::vector<Variant>& params) override {
    if (client_) {
      RefuseClientStatementKind(sql);
      // A client's query comes in batches through a cursor and is counted as it arrives, instead of being
      // received whole first.
      if (IsQueryText(sql)) {
        DbResult result;
        ResultBudget budget(rules_);
        Stream(sql, params, &result.columns, [&](const std::vector<DbColumn>&, std::span<const DbValue> row) {
          budget.Add(row);
          std::vector<Variant> values;
          values.reserve(row.size());
          for (const DbValue& v : row) values.push_back(v.ToVariant());
          result.rows.push_back(std::move(values));
        });
        return result;
      }
    }
    const std::string text = PostgresPlaceholders(sql);
    std::vector<std::string> values;
    std::vector<const char*> ptrs;
    std::vector<int> lengths, formats;
    ParamTexts(params, values, ptrs, lengths, formats);
    ResultPtr res = Run(text, ptrs, lengths, formats);
    DbResult result;
    const int ncol = PQnfields(res.get());
    const int nrow = PQntuples(res.get());
    for (int c = 0; c < ncol; ++c)
      result.columns.push_back({PQfname(res.get(), c), TypeOf(PQftype(res.get(), c))});
    result.rows.reserve(nrow);
    std::string blob;
    for (int r = 0; r < nrow; ++r) {
      std::vector<Variant> row;
      row.reserve(ncol);
      for (int c = 0; c < ncol; ++c)
        row.push_back(Read(res.get(), r, c, result.columns[c].type, blob).ToVariant());
      result.rows.push_back(std::move(row));
    }
    if (PQresultStatus(res.get()) == PGRES_COMMAND_OK)
      result.affected = StrToInt64Def(PQcmdTuples(res.get()), 0);
    return result;
  }

  // Rows in batches through a cursor, so that a large result is never held in memory whole; between two
  // batches the connection is free for statements the row callback runs. Outside a transaction one is opened
  // for the cursor's lifetime. The statement timeout holds for every batch.
  std::size_t ExecuteEach(std::string_view sql, const std::vector<Variant>& params,
                          const RowFn& fn) override {
    if (!client_) return Stream(sql, params, nullptr, fn);
    RefuseClientStatementKind(sql);
    ResultBudget budget(rules_);
    return Stream(sql, params, nullptr,
                  [&](const std::vector<DbColumn>& columns, std::span<const DbValue> row) {
                    budget.Add(row);
                    fn(columns, row);
                  });
  }

 private:
  // Whether a client statement is a query (read through a cursor): SELECT, VALUES or WITH first.
  static bool IsQueryText(std::string_view sql) {
    const std::string t = UpperCase(Trim(sql.substr(0, std::min<std::size_t>(sql.size(), 64))));
    std::string_view v = t;
    while (!v.empty() && (v[0] == '(' || v[0] == ' ')) v.remove_prefix(1);
    return v.starts_with("SELECT") || v.starts_with("VALUES") || v.starts_with("WITH");
  }

  // The rows of a query through a cursor (see ExecuteEach); `columns` receives the result's columns, also of
  // an empty result.
  std::size_t Stream(std::string_view sql, const std::vector<Variant>& params,
                     std::vector<DbColumn>* columnsOut, const RowFn& fn) {
    std::vector<std::string> values;
    std::vector<const char*> ptrs;
    std::vector<int> lengths, formats;
    ParamTexts(params, values, ptrs, lengths, formats);
    const std::string cursor = "sw_rows_" + IntToStr(++cursors_);  // a nested run has its own
    const bool own = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    if (own) ExecuteScript("BEGIN");
    try {
      const std::string declare = "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + PostgresPlaceholders(sql);
      Check(ResultPtr(PQexecParams(conn_, declare.c_str(), static_cast<int>(ptrs.size()), nullptr,
                                   ptrs.data(), lengths.data(), formats.data(), 0)));
      const std::string fetch = "FETCH " + IntToStr(kFetchRows) + " FROM " + cursor;
      std::vector<DbColumn> columns;
      std::vector<DbValue> row;
      std::vector<std::string> blobs;  // the unescaped binary values of the current row
      std::size_t count = 0;
      for (;;) {
        ResultPtr res(PQexec(conn_, fetch.c_str()));
        Check(res);
        if (columns.empty()) {
          for (int c = 0; c < PQnfields(res.get()); ++c)
            columns.push_back({PQfname(res.get(), c), TypeOf(PQftype(res.get(), c))});
          row.resize(columns.size());
          blobs.resize(columns.size());
          if (columnsOut != nullptr) *columnsOut = columns;
        }
        const int nrow = PQntuples(res.get());
        for (int r = 0; r < nrow; ++r) {
          for (std::size_t c = 0; c < columns.size(); ++c)
            row[c] = Read(res.get(), r, static_cast<int>(c), columns[c].type, blobs[c]);
          fn(columns, row);
          ++count;
        }
        if (nrow < kFetchRows) break;
      }
      ExecuteScript("CLOSE " + cursor);
      if (own) ExecuteScript("COMMIT");
      return count;
    } catch (...) {
      // The cursor ends with the transaction; inside the caller's, it is closed while that still works.
      try {
        if (own) {
          ExecuteScript("ROLLBACK");
        } else if (PQtransactionStatus(conn_) == PQTRANS_INTRANS) {
          ExecuteScript("CLOSE " + cursor);
        }
      } catch (const Error&) {
        // The connection is broken: the next use finds out.
      }
      throw;
    }
  }

 public:
  void ExecuteScript(std::string_view sql) override {
    const std::string text(sql);
    Check(ResultPtr(PQexec(conn_, text.c_str())));
  }

  // The sandbox of client statements: the call's transaction (read only unless the rules allow a write) under
  // the client role, whose search path finds the views of sw_client (secret columns as NULL) before the
  // tables of public. Neither the role nor the path can be changed back by a client: SET, RESET and DO are
  // not client statements, and the client role may not call set_config (PreparePgClientRole).
  void BeginClientSql(const ClientSqlRules& rules) override {
    if (client_) throw Error("a client statement's sandbox is open already");
    if (rules.pgRole.empty() || !IsSqlName(rules.pgRole)) throw Error("@没有为客户端SQL指定数据库角色。");
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
      throw Error("a client statement's sandbox needs its own transaction");
    const bool readOnly = !rules.mayWrite && rules.printTable.empty();
    ExecuteScript(std::string(readOnly ? "BEGIN READ ONLY" : "BEGIN") + "; SET LOCAL ROLE " + rules.pgRole +
                  "; SET LOCAL search_path = sw_client, public");
    rules_ = rules;
    client_ = true;
  }

  void EndClientSql(bool commit) override {
    if (!client_) return;
    client_ = false;
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) ExecuteScript(commit ? "COMMIT" : "ROLLBACK");
  }

  void SetStatementTimeout(std::chrono::milliseconds timeout) override {
    statementTimeout_ = "SET statement_timeout = " + IntToStr(timeout.count());
    ExecuteScript(statementTimeout_);
  }

  bool Listen(std::string_view channel) override {
    if (channel.empty() ||
        channel.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string_view::npos)
      throw Error("a notice channel is a plain lower-case name");
    ExecuteScript("LISTEN " + std::string(channel));
    return true;
  }

  void Notify(std::string_view channel, std::string_view text) override {
    Execute("SELECT pg_notify(?, ?)", {Variant(std::string(channel)), Variant(std::string(text))});
  }

  std::vector<std::string> TakeNotices() override {
    // A server that ends the session sends a last message and then closes: the second read sees the close.
    for (int read = 0; read < 2; ++read) {
      if (PQconsumeInput(conn_) == 0 || PQstatus(conn_) != CONNECTION_OK)
        throw Error("the connection that hears notices was lost: " + Trim(PQerrorMessage(conn_)));
    }
    std::vector<std::string> texts;
    while (PGnotify* n = PQnotifies(conn_)) {
      texts.emplace_back(n->extra != nullptr ? n->extra : "");
      PQfreemem(n);
    }
    return texts;
  }

  bool IsHealthy() override {
    if (PQstatus(conn_) == CONNECTION_OK) return true;
    PQreset(conn_);
    // A new session on the server: the statements prepared on the old one are gone, and its settings are
    // made again.
    prepared_.clear();
    stale_.clear();
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    try {
      ExecuteScript(kSessionSetup);
      if (!statementTimeout_.empty()) ExecuteScript(statementTimeout_);
    } catch (const Error&) {
      return false;
    }
    return true;
  }

  bool InTransaction() override { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

 private:
  // A statement prepared on this connection under a generated name.
  struct Prepared {
    std::string name;
    std::uint64_t lastUse = 0;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  static constexpr std::size_t kPreparedCapacity = 64;
  static constexpr int kFetchRows = 2000;  // rows of one batch of a streamed result

  // Raises sw::Error with the server's message unless the result is a success.
  void Check(const ResultPtr& res) const {
    if (!res) throw Error(Trim(PQerrorMessage(conn_)));
    const auto status = PQresultStatus(res.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const std::string_view state = SqlState(res);
    if (state == "57014") throw Error("statement cancelled: it ran longer than allowed");
    if (client_) {
      // A write in the read-only transaction of a client without the write right; anything the client role
      // may not touch.
      if (state == "25006") throw SqlWriteRefused();
      if (state == "42501") throw Error(SandboxRefusal(Trim(PQresultErrorMessage(res.get()))));
      if (state == "54000") throw Error("@" + Trim(PQresultErrorMessage(res.get())));
    }
    throw Error(Trim(PQresultErrorMessage(res.get())));
  }
  static std::string_view SqlState(const ResultPtr& res) {
    const char* state = res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr;
    return state == nullptr ? std::string_view() : std::string_view(state);
  }
  // Whether statements may be prepared or deallocated now (not inside a failed transaction).
  bool CanPrepare() const {
    const auto t = PQtransactionStatus(conn_);
    return t == PQTRANS_IDLE || t == PQTRANS_INTRANS;
  }

  // Runs a statement. One with parameters goes through a named prepared statement kept by its text (the
  // server's own statements repeat with new values; parsing and planning are done once per connection); one
  // without (ad hoc SQL, scripts) is sent as it is, which costs one round trip instead of two for a text that
  // seldom comes again.
  ResultPtr Run(const std::string& text, const std::vector<const char*>& values,
                const std::vector<int>& lengths, const std::vector<int>& formats) {
    const int n = static_cast<int>(values.size());
    auto direct = [&] {
      ResultPtr res(
          PQexecParams(conn_, text.c_str(), n, nullptr, values.data(), lengths.data(), formats.data(), 0));
      Check(res);
      return res;
    };
    if (n == 0) return direct();
    const std::string* name = PreparedName(text, n);
    if (name == nullptr) return direct();
    ResultPtr res(PQexecPrepared(conn_, name->c_str(), n, values.data(), lengths.data(), formats.data(), 0));
    // A table changed under the statement so that its result columns differ, or someone deallocated it:
    // forget it and run the text afresh, unless the error has already spoilt the open transaction.
    const std::string_view state = SqlState(res);
    if (state == "0A000" || state == "26000") {
      Forget(text, state == "0A000");
      if (CanPrepare()) return direct();
    }
    Check(res);
    return res;
  }

  // The name of the prepared statement of `text`, preparing it when new; null when it cannot be kept now.
  const std::string* PreparedName(const std::string& text, int nParams) {
    if (auto it = prepared_.find(text); it != prepared_.end()) {
      it->second.lastUse = ++clock_;
      return &it->second.name;
    }
    if (!CanPrepare()) return nullptr;
    DeallocateStale();
    if (prepared_.size() >= kPreparedCapacity) {
      auto victim = prepared_.begin();
      for (auto it = prepared_.begin(); it != prepared_.end(); ++it)
        if (it->second.lastUse < victim->second.lastUse) victim = it;
      Deallocate(std::move(victim->second.name));
      prepared_.erase(victim);
    }
    std::string name = "sw_" + IntToStr(++nextName_);
    ResultPtr res(PQprepare(conn_, name.c_str(), text.c_str(), nParams, nullptr));
    Check(res);
    auto& p = prepared_[text];
    p.name = std::move(name);
    p.lastUse = ++clock_;
    return &p.name;
  }

  // Drops the kept statement of `text`; `onServer`: it still exists on the server and is deallocated.
  void Forget(const std::string& text, bool onServer) {
    const auto it = prepared_.find(text);
    if (it == prepared_.end()) return;
    if (onServer) Deallocate(std::move(it->second.name));
    prepared_.erase(it);
  }

  // Deallocates outside a transaction only, where a failure (a statement someone deallocated by hand) spoils
  // nothing; inside one the name waits for the next statement run outside.
  void Deallocate(std::string name) {
    stale_.push_back(std::move(name));
    DeallocateStale();
  }
  void DeallocateStale() {
    if (stale_.empty() || PQtransactionStatus(conn_) != PQTRANS_IDLE) return;
    for (const std::string& n : stale_) ResultPtr done(PQexec(conn_, ("DEALLOCATE " + n).c_str()));
    stale_.clear();
  }

  // The parameters as libpq takes them: texts, byte arrays in binary, a null pointer for SQL NULL.
  static void ParamTexts(const std::vector<Variant>& params, std::vector<std::string>& values,
                         std::vector<const char*>& ptrs, std::vector<int>& lengths,
                         std::vector<int>& formats) {
    values.assign(params.size(), std::string());
    ptrs.assign(params.size(), nullptr);
    lengths.assign(params.size(), 0);
    formats.assign(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Variant& v = params[i];
      if (v.IsBlank()) continue;
      if (v.IsArray()) throw Error("an array cannot be a statement parameter");
      if (v.IsBytes()) {
        values[i] = v.BytesAsString();
        formats[i] = 1;
      } else {
        values[i] = DbParamText(v);
      }
      ptrs[i] = values[i].data();
      lengths[i] = static_cast<int>(values[i].size());
    }
  }

  // A value of a result in place; a binary value is unescaped into `blob`, which it then points into.
  static DbValue Read(PGresult* res, int r, int c, DbColumnType type, std::string& blob) {
    DbValue v;
    if (PQgetisnull(res, r, c)) return v;
    const char* p = PQgetvalue(res, r, c);
    const int len = PQgetlength(res, r, c);
    v.type = type;
    switch (type) {
      case DbColumnType::Integer:
        v.integer = std::strtoll(p, nullptr, 10);
        break;
      case DbColumnType::Float:
        v.real = TryStrToFloat(std::string_view(p, len)).value_or(0.0);
        break;
      case DbColumnType::Boolean:
        v.integer = p[0] == 't' ? 1 : 0;
        break;
      case DbColumnType::Blob: {
        std::size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
        if (raw == nullptr) throw Error("cannot decode a binary column");
        blob.assign(reinterpret_cast<const char*>(raw), n);
        PQfreemem(raw);
        v.bytes = blob;
        break;
      }
      default:
        v.type = DbColumnType::Text;
        v.bytes = std::string_view(p, static_cast<std::size_t>(len));
        break;
    }
    return v;
  }

  PGconn* conn_;
  std::string statementTimeout_;  // the SET made again on a new session
  std::unordered_map<std::string, Prepared, Hash, std::equal_to<>> prepared_;
  std::vector<std::string> stale_;  // prepared statements to deallocate once the transaction has ended
  std::uint64_t clock_ = 0;
  std::uint64_t nextName_ = 0;
  std::uint64_t cursors_ = 0;
  bool client_ = false;  // between BeginClientSql and EndClientSql
  ClientSqlRules rules_;
};

class PostgresConnector final : public DbConnector {
 public:
  explicit PostgresConnector(std::string conninfo) : conninfo_(std::move(conninfo)) {}
  DbDialect Dialect() const override { return DbDialect::Postgres; }
  std::unique_ptr<DbConnection> Connect() override { return std::make_unique<PostgresConnection>(conninfo_); }
  std::string Describe() const override {
    // Hide a password given in a URL (postgresql://user:secret@host/db).
    std::string d = conninfo_;
    const auto scheme = d.find("://");
    const auto at = d.find('@');
    if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
      const auto colon = d.find(':', scheme + 3);
      if (colon != std::string::npos && colon < at) d.replace(colon + 1, at - colon - 1, "***");
    }
    return d;
  }

 private:
  std::string conninfo_;
};

}  // namespace

std::unique_ptr<DbConnector> MakePostgresConnector(const std::string& conninfo) {
  return std::make_unique<PostgresConnector>(conninfo);
}

}  // namespace sw::appserver
