/*
 * Reads client SQL lightly, without a full parser. It finds a statement's leading keyword, rejects
 * transaction-control statements because the server manages transactions itself, and splits a
 * script at semicolons that lie outside quoted texts and comments.
 */
#include "ClientSql.h"

#include <array>
#include <cctype>

#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Skips blanks, "--" and "/* */" comments and opening parentheses.
std::string_view SkipFiller(std::string_view s) {
  for (;;) {
    // Opening parentheses are skipped like blanks, so "(SELECT ...)" yields SELECT as its first
    // word.
    while (!s.empty() && (std::isspace(static_cast<unsigned char>(s[0])) != 0 || s[0] == '('))
      s.remove_prefix(1);
    if (s.starts_with("--")) {
      const auto end = s.find('\n');
      // An unclosed comment swallows the rest of the text, leaving no word at all.
      s = end == std::string_view::npos ? std::string_view() : s.substr(end + 1);
    } else if (s.starts_with("/*")) {
      const auto end = s.find("*/", 2);
      s = end == std::string_view::npos ? std::string_view() : s.substr(end + 2);
    } else {
      return s;
    }
  }
}

// Consumes the word from s. When the next byte after the filler is not a letter, digit or
// underscore, it returns an empty word and s stays at that byte.
std::string_view Word(std::string_view& s) {
  s = SkipFiller(s);
  std::size_t n = 0;
  while (n < s.size() && IsWordChar(s[n])) ++n;
  const std::string_view w = s.substr(0, n);
  s.remove_prefix(n);
  return w;
}

}  // namespace

std::string_view LeadingKeyword(std::string_view sql) {
  return Word(sql);
}

std::string_view TransactionKeyword(std::string_view sql) {
  static constexpr std::array<std::string_view, 10> kAlways = {
      "BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "END", "ABORT", "START", "LOCK", "UNLOCK"};
  std::string_view rest = sql;
  const std::string_view first = Word(rest);
  for (const std::string_view k : kAlways) {
    if (SameText(first, k)) return first;
  }
  // PREPARE TRANSACTION and COMMIT/ROLLBACK PREPARED (two-phase commit); SET TRANSACTION and SET SESSION
  // CHARACTERISTICS AS TRANSACTION.
  const std::string_view second = Word(rest);
  if (SameText(first, "PREPARE") && SameText(second, "TRANSACTION")) return first;
  // Any SET SESSION statement is refused, whatever follows SESSION, and not only SET SESSION
  // CHARACTERISTICS.
  if (SameText(first, "SET") && (SameText(second, "TRANSACTION") || SameText(second, "SESSION")))
    return first;
  return {};
}

void RefuseTransactionControl(std::string_view sql) {
  const std::string_view keyword = TransactionKeyword(sql);
  if (keyword.empty()) return;
  throw Error("@事务由服务器管理，客户端不能执行事务控制语句: " + UpperCase(keyword));
}

// The parts are views into sql, so the caller must keep that text alive while using them. They are
// trimmed, and blank ones are dropped: "a; ;b;" gives "a" and "b".
std::vector<std::string_view> SplitStatements(std::string_view sql) {
  std::vector<std::string_view> out;
  auto keep = [&out](std::string_view part) {
    const std::string_view t = TrimmedView(part);
    if (!t.empty()) out.push_back(t);
  };
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // A quoted text ends at the next unpaired quote of its kind (a doubled one stands for itself).
      ++i;
      // A quote with no closing partner runs to the end of the text, so any semicolons after it
      // stay in the last statement.
      while (i < sql.size()) {
        if (sql[i] == c && i + 1 < sql.size() && sql[i + 1] == c) {
          i += 2;
        } else if (sql[i] == c) {
          ++i;
          break;
        } else {
          ++i;
        }
      }
    } else if (sql.substr(i).starts_with("--")) {
      const auto end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.substr(i).starts_with("/*")) {
      const auto end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == ';') {
      keep(sql.substr(start, i - start));
      start = ++i;
    } else {
      ++i;
    }
  }
  keep(sql.substr(start));
  return out;
}

}  // namespace sw::appserver
