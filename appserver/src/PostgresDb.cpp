// The shared backend: a PostgreSQL database reached through libpq, a connection per worker, with a statement
// timeout set on every connection.
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "DbBackends.h"
#include "DbValues.h"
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
    ExecuteScript("SET client_encoding = 'UTF8'; SET client_min_messages = warning;");
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  DbDialect Dialect() const override { return DbDialect::Postgres; }

  DbResult Execute(std::string_view sql, const std::vector<Variant>& params) override {
    const std::string text = PostgresPlaceholders(sql);
    std::vector<std::string> values(params.size());
    std::vector<const char*> ptrs(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0);
    std::vector<int> formats(params.size(), 0);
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
    ResultPtr res(PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, ptrs.data(),
                               lengths.data(), formats.data(), 0));
    if (!res) throw Error(Trim(PQerrorMessage(conn_)));
    const auto status = PQresultStatus(res.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = PQresultErrorField(res.get(), PG_DIAG_SQLSTATE);
      if (state != nullptr && std::string_view(state) == "57014") {
        throw Error("statement cancelled: it ran longer than allowed");
      }
      throw Error(Trim(PQresultErrorMessage(res.get())));
    }
    DbResult result;
    const int ncol = PQnfields(res.get());
    const int nrow = PQntuples(res.get());
    for (int c = 0; c < ncol; ++c)
      result.columns.push_back({PQfname(res.get(), c), TypeOf(PQftype(res.get(), c))});
    result.rows.reserve(nrow);
    for (int r = 0; r < nrow; ++r) {
      std::vector<Variant> row;
      row.reserve(ncol);
      for (int c = 0; c < ncol; ++c) row.push_back(Read(res.get(), r, c, result.columns[c].type));
      result.rows.push_back(std::move(row));
    }
    if (status == PGRES_COMMAND_OK) result.affected = StrToInt64Def(PQcmdTuples(res.get()), 0);
    return result;
  }

  void ExecuteScript(std::string_view sql) override {
    const std::string text(sql);
    ResultPtr res(PQexec(conn_, text.c_str()));
    if (!res) throw Error(Trim(PQerrorMessage(conn_)));
    const auto status = PQresultStatus(res.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      throw Error(Trim(PQresultErrorMessage(res.get())));
  }

  void SetStatementTimeout(std::chrono::milliseconds timeout) override {
    ExecuteScript("SET statement_timeout = " + IntToStr(timeout.count()));
  }

  bool IsHealthy() override {
    if (PQstatus(conn_) == CONNECTION_OK) return true;
    PQreset(conn_);
    return PQstatus(conn_) == CONNECTION_OK;
  }

 private:
  static Variant Read(PGresult* res, int r, int c, DbColumnType type) {
    if (PQgetisnull(res, r, c)) return Variant::Null();
    const char* p = PQgetvalue(res, r, c);
    const int len = PQgetlength(res, r, c);
    switch (type) {
      case DbColumnType::Integer:
        return Variant(static_cast<std::int64_t>(std::strtoll(p, nullptr, 10)));
      case DbColumnType::Float:
        return Variant(TryStrToFloat(std::string_view(p, len)).value_or(0.0));
      case DbColumnType::Boolean:
        return Variant(p[0] == 't');
      case DbColumnType::Blob: {
        std::size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
        if (raw == nullptr) throw Error("cannot decode a binary column");
        Variant v = Variant::Bytes(std::string_view(reinterpret_cast<const char*>(raw), n));
        PQfreemem(raw);
        return v;
      }
      default:
        return Variant(std::string(p, len));
    }
  }

  PGconn* conn_;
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
