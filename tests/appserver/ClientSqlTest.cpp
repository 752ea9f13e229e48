// Client statements that would control the server's transactions are recognised however they are written;
// others, also those that merely mention such a word, pass.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "ClientSql.h"
#include "sw/core/Error.h"

namespace sw::appserver {
namespace {

// Leading spaces and comments are skipped and only the first word decides, as a whole word,
// returned as written; PREPARE and SET are refused only in their transaction forms.
TEST(ClientSql, TransactionControlIsRefused) {
  const struct {
    const char* sql;
    const char* keyword;  // "" when the statement passes
  } cases[] = {
      {"BEGIN", "BEGIN"},
      {"  begin immediate", "begin"},
      {"BEGIN TRANSACTION", "BEGIN"},
      {"/* note */ BEGIN", "BEGIN"},
      {"-- note\nBEGIN", "BEGIN"},
      {"START TRANSACTION", "START"},
      {"COMMIT", "COMMIT"},
      {"END", "END"},
      {"ROLLBACK TO SAVEPOINT a", "ROLLBACK"},
      {"Savepoint a", "Savepoint"},
      {"RELEASE a", "RELEASE"},
      {"ABORT", "ABORT"},
      {"LOCK TABLE tUsrUser IN EXCLUSIVE MODE", "LOCK"},
      {"PREPARE TRANSACTION 'x'", "PREPARE"},
      {"COMMIT PREPARED 'x'", "COMMIT"},
      {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", "SET"},
      {"set session characteristics as transaction read only", "set"},
      {"SELECT 'BEGIN' AS x", ""},
      {"SELECT begin_date FROM t", ""},
      {"UPDATE tUsrUser SET Remark = 'COMMIT' WHERE UserId = 1", ""},
      {"BEGINNING", ""},
      {"PREPARE q AS SELECT 1", ""},
      {"SET search_path = public", ""},
      {"(SELECT 1)", ""},
      {"", ""},
  };
  // TransactionKeyword and RefuseTransactionControl have to agree: the refusal throws exactly when
  // a keyword is found.
  for (const auto& c : cases) {
    EXPECT_EQ(TransactionKeyword(c.sql), c.keyword) << c.sql;
    if (*c.keyword == 0) {
      EXPECT_NO_THROW(RefuseTransactionControl(c.sql)) << c.sql;
    } else {
      EXPECT_THROW(RefuseTransactionControl(c.sql), Error) << c.sql;
    }
  }
}

TEST(ClientSql, ScriptsSplitAtSemicolonsOutsideTextsAndComments) {
  const struct {
    const char* sql;
    std::vector<std::string_view> statements;
  } cases[] = {
      {"", {}},
      {" ; ;", {}},
      {"Delete From a", {"Delete From a"}},
      {"Delete From a;", {"Delete From a"}},
      {"Delete From a; Delete From b ;", {"Delete From a", "Delete From b"}},
      {"Update a Set x='1;2'; Delete From b", {"Update a Set x='1;2'", "Delete From b"}},
      {"Update a Set x='it''s; ok'", {"Update a Set x='it''s; ok'"}},
      {"Select \"a;b\" From t", {"Select \"a;b\" From t"}},
      {"Delete From a -- first; still a comment\n; Delete From b",
       {"Delete From a -- first; still a comment", "Delete From b"}},
      {"Delete /* ; */ From a", {"Delete /* ; */ From a"}},
      {"Select 'open; text", {"Select 'open; text"}},
  };
  // An unclosed text runs to the end and stays one statement.
  for (const auto& c : cases) EXPECT_EQ(SplitStatements(c.sql), c.statements) << c.sql;
}

}  // namespace
}  // namespace sw::appserver
