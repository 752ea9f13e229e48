#pragma once
// Statements that clients send as text (OpenSQL, ExecSQL, QueryData, QueryTable, the condition of
// SetPrintTimes). The server owns transactions: a client statement that begins, ends or marks one, or takes
// an explicit lock held until the transaction ends, would leave its pooled connection inside a transaction
// that the next user's calls then run in. Such statements are refused.
#include <string_view>
#include <vector>

namespace sw::appserver {

// The first word of a statement after blanks, "--" and "/* */" comments and opening parentheses.
std::string_view LeadingKeyword(std::string_view sql);
// The transaction-control keyword a statement starts with (BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE, END,
// ABORT, START, LOCK, PREPARE, SET TRANSACTION ...), after blanks, comments and opening parentheses; empty
// when it starts otherwise.
std::string_view TransactionKeyword(std::string_view sql);
// Raises sw::Error with a clear text when the statement is transaction control.
void RefuseTransactionControl(std::string_view sql);
// The statements of a script: the parts between ";" outside quoted texts ('...' with '' inside, "...") and
// comments ("--" to the end of the line, "/* */"), trimmed; blank parts are dropped.
std::vector<std::string_view> SplitStatements(std::string_view sql);

}  // namespace sw::appserver
