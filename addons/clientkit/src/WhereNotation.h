#pragma once
// The notation of the condition dialog and its explanation into the entity's condition language.
//
// A condition in the notation is a sequence of clauses joined by "并且" (and) or "或者" (or), with round
// brackets for grouping:
//   [有效] = '是' 并且 ([用户编码] 开头是 'ad' 或者 [用户类型] <> '管理员')
// A clause is a property caption in square brackets, an operator and, except for "为空" and "不为空", a value
// between single quotes (a quote inside doubled) or a bare number. Operators: = <> > >= < <= 包含 不包含
// 开头是 为空 不为空; the three text operators only apply to text properties. Values are written as the user
// sees them: the names of an enumeration, the codes of a look-up.
//
// The explanation checks every part against the class (the property exists, a number is a number, the
// brackets pair up, no control character other than a blank stands anywhere) and writes the condition with
// field names; the entity's translation then types each value (enumeration names become codes) when it
// searches.
#include <string>
#include <string_view>
#include <vector>

namespace sw {
class TSysClassDesc;
}

namespace sw::clientkit {

inline constexpr std::string_view kJoinAnd = "并且";
inline constexpr std::string_view kJoinOr = "或者";

// The operators in the order the dialog offers them.
const std::vector<std::string>& NotationOperators();

// Whether the operator takes a value (all but "为空" and "不为空").
bool OperatorTakesValue(std::string_view op);

// One clause in the notation: "[caption] op 'value'" (the value quoted, its quotes doubled), or
// "[caption] op" for an operator without a value.
std::string ClauseNotation(std::string_view caption, std::string_view op, std::string_view value);

// The condition text in the entity's condition language for a condition in the notation. An empty (blank)
// notation gives an empty text. Raises sw::Error with a message that names the faulty part.
std::string ExplainNotation(const TSysClassDesc& desc, std::string_view notation);

}  // namespace sw::clientkit
