/*
 * Turns the dialog's notation into a condition over field names in two passes. Tokenize refuses
 * control characters, then splits the text into brackets, bracketed property captions, quoted
 * values, comparison symbols and bare words. Explainer parses the tokens by recursive descent:
 * Condition handles terms joined by connectives, Term handles a bracketed group or a clause, and
 * Clause handles a property, an operator and a value. Each property is looked up in the class
 * description and written as its field name. The parser keeps a token position and a bracket
 * depth, and any fault raises Error with a message naming the offending part.
 */
#include "WhereNotation.h"

#include <algorithm>
#include <cstddef>

#include "sw/core/DateTime.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/data/TranslateWhere.h"
#include "sw/data/USysDict.h"

namespace sw::clientkit {

namespace {

enum class Kind { Open, Close, Property, Quoted, Symbol, Word };

struct Token {
  Kind kind;
  std::string text;  // the property's caption, the unquoted value, the operator or the word
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool EndsWord(char c) {
  // These characters end a bare word, so "[a]=5" splits into a property, "=" and "5" with no
  // blanks needed.
  return IsBlank(c) || c == '(' || c == ')' || c == '[' || c == ']' || c == '\'' || c == '<' || c == '>' ||
         c == '=';
}

// A control character other than a blank has no place in a condition, in a value neither: a zero byte ends
// the statement early in the databases' C interfaces, and none of them can be seen in the dialog.
void RefuseControlCharacters(std::string_view s) {
  for (const char c : s) {
    const auto code = static_cast<unsigned char>(c);
    // Tab, CR and LF are allowed; every other byte below 0x20, and 0x7F, raises.
    if ((code < 0x20 && !IsBlank(c)) || code == 0x7F)
      throw Error("条件中有控制字符（代码 " + std::to_string(code) + "）。");
  }
}

std::vector<Token> Tokenize(std::string_view s) {
  RefuseControlCharacters(s);
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '(' || c == ')') {
      tokens.push_back({c == '(' ? Kind::Open : Kind::Close, std::string(1, c)});
      ++i;
    } else if (c == '[') {
      // A caption runs to the first ']', so it cannot contain one itself; "[ab" with no closing
      // bracket raises.
      const std::size_t close = s.find(']', i + 1);
      if (close == std::string_view::npos) throw Error("条件中的方括号没有结束：" + std::string(s.substr(i)));
      tokens.push_back({Kind::Property, std::string(s.substr(i + 1, close - i - 1))});
      i = close + 1;
    } else if (c == ']') {
      throw Error("条件中多了一个方括号 ]。");
    } else if (c == '\'') {
      std::string value;
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= s.size()) throw Error("条件中的引号没有结束：" + std::string(s.substr(i)));
        if (s[j] != '\'') {
          value += s[j];
        } else if (j + 1 < s.size() && s[j + 1] == '\'') {
          value += '\'';
          ++j;
        } else {
          break;
        }
      }
      tokens.push_back({Kind::Quoted, std::move(value)});
      i = j + 1;
    } else if (c == '<' || c == '>' || c == '=') {
      std::size_t n = 1;
      // Only "<=", ">=" and "<>" are two-character symbols. "=" is always one character, so "=="
      // gives two "=" tokens, and "><" gives ">" then "<".
      if (i + 1 < s.size() && c != '=' && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>'))) n = 2;
      tokens.push_back({Kind::Symbol, std::string(s.substr(i, n))});
      i += n;
    } else {
      std::size_t j = i;
      while (j < s.size() && !EndsWord(s[j])) ++j;
      tokens.push_back({Kind::Word, std::string(s.substr(i, j - i))});
      i = j;
    }
  }
  return tokens;
}

bool IsOperator(const Token& t) {
  // A word or symbol counts as an operator only when it appears in NotationOperators, so "=<" is
  // rejected at the parse.
  if (t.kind != Kind::Symbol && t.kind != Kind::Word) return false;
  const auto& ops = NotationOperators();
  return std::find(ops.begin(), ops.end(), t.text) != ops.end();
}

// " and " / " or " for a connective word, empty for any other token.
std::string Connective(const Token& t) {
  if (t.kind != Kind::Word) return {};
  // The Chinese connectives must match exactly; "and" and "or" are compared with SameText.
  if (t.text == kJoinAnd || SameText(t.text, "and")) return " and ";
  if (t.text == kJoinOr || SameText(t.text, "or")) return " or ";
  return {};
}

std::string Shown(const Token& t) {
  switch (t.kind) {
    case Kind::Property:
      return "[" + t.text + "]";
    case Kind::Quoted:
      // Rebuilds the token's written form, with brackets or quotes, for error messages.
      return QuotedStr(t.text);
    default:
      return t.text;
  }
}

class Explainer {
 public:
  Explainer(const TSysClassDesc& desc, std::vector<Token> tokens) : desc_(desc), tokens_(std::move(tokens)) {}

  std::string Run() {
    std::string out = Condition();
    // Tokens left over after a complete condition mean either a surplus ")" or two terms with no
    // connective between them, as in "[a] = 1 [b] = 2".
    if (pos_ < tokens_.size()) {
      const Token& t = tokens_[pos_];
      if (t.kind == Kind::Close) throw Error("条件中的括号不成对：多了一个 )。");
      throw Error("条件中 " + Shown(t) + " 之前缺少 并且 或 或者。");
    }
    return out;
  }

 private:
  const Token* Peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }

  std::string Condition() {
    std::string out = Term();
    // Terms are joined left to right with no precedence between and and or. Brackets from the
    // notation are copied to the output, so the user's grouping carries through unchanged.
    while (const Token* t = Peek()) {
      const std::string join = Connective(*t);
      if (join.empty()) break;
      ++pos_;
      // A trailing connective, as in "[a] = 1 并且", raises here instead of failing later in Term.
      if (Peek() == nullptr) throw Error("条件在 " + t->text + " 之后不完整。");
      out += join + Term();
    }
    return out;
  }

  std::string Term() {
    const Token* t = Peek();
    if (t == nullptr) throw Error("条件不完整：缺少 [属性]。");
    if (t->kind == Kind::Open) {
      // Each bracket is a level of recursion: a text of nothing but brackets must not exhaust the stack.
      if (++depth_ > kMaxDepth) throw Error("条件中的括号超过 " + std::to_string(kMaxDepth) + " 层。");
      ++pos_;
      std::string inner = Condition();
      // Only the normal path decrements the depth; after a throw the whole Explainer is discarded.
      --depth_;
      const Token* close = Peek();
      if (close == nullptr || close->kind != Kind::Close) throw Error("条件中的括号不成对：缺少 )。");
      ++pos_;
      return "(" + inner + ")";
    }
    if (t->kind != Kind::Property) throw Error("条件中 " + Shown(*t) + " 的位置应当是 [属性]。");
    ++pos_;
    return Clause(t->text);
  }

  std::string Clause(const std::string& caption) {
    // The lookup uses the caption in square brackets, the same form the dialog passes to FindProp.
    TSysPropDesc* prop = FindPropIn(desc_, "[" + caption + "]");
    if (prop == nullptr)
      throw Error("条件中的属性 [" + caption + "] 不属于 " + desc_.Rec().ClassCaption + "。");
    if (Trim(prop->FieldName).empty()) throw Error("条件中的属性 [" + caption + "] 没有字段，不能用于条件。");
    const Token* op = Peek();
    if (op == nullptr || !IsOperator(*op)) throw Error("条件中 [" + caption + "] 之后缺少运算符。");
    ++pos_;
    const std::string& field = prop->FieldName;
    // 为空 and 不为空 take no value, so the next token is left for Condition to read as a connective.
    if (op->text == "为空") return field + " is null";
    if (op->text == "不为空") return field + " is not null";
    const Token* v = Peek();
    // A value must be a quoted token or a bare word that is not a connective, so "[a] = 并且", or a
    // bracket or symbol in the value's place, raises.
    if (v == nullptr || (v->kind != Kind::Quoted && !(v->kind == Kind::Word && Connective(*v).empty())))
      throw Error("条件中 [" + caption + "] " + op->text + " 之后缺少值。");
    ++pos_;
    const std::string& value = v->text;
    const int cls = TypeClass(prop->DataType);
    if (op->text == "包含" || op->text == "不包含" || op->text == "开头是") {
      // The three text operators apply only to properties whose type class is text or other.
      if (cls != tcText && cls != tcOther)
        throw Error("条件中 [" + caption + "] 不是文字，不能用 " + op->text + "。");
      // 开头是 'ad' gives the pattern 'ad%', while 包含 and 不包含 with 'x' give '%x%'.
      const std::string pattern = QuotedStr(op->text == "开头是" ? value + "%" : "%" + value + "%");
      if (op->text == "不包含") return "not (" + field + " LIKE " + pattern + ")";
      return field + " LIKE " + pattern;
    }
    // Every other operator is written between the field name and the value text produced by
    // ValueText.
    return field + " " + op->text + " " + ValueText(*prop, caption, value);
  }

  // Names of an enumeration and of a named look-up stay names, for the entity's translation to turn into
  // codes; any other value is checked and written as the literal of its data type.
  static std::string ValueText(const TSysPropDesc& prop, const std::string& caption,
                               const std::string& value) {
    if (prop.EditKind == ekEnum || (prop.EditKind == ekLookup3 && !prop.RefNameField.empty()))
      return QuotedStr(Trim(value));
    if (TypeClass(prop.DataType) == tcDate) {
      // The data type whose value modulo 128 is 24 is checked as a time, and every other type of
      // the date class as a date.
      const bool valid = prop.DataType % 128 == 24 ? IsTime(Trim(value)) : IsDate(Trim(value));
      if (!valid) throw Error("条件中 [" + caption + "] 的值不是日期或时间：" + value);
    }
    try {
      // Trimmed: a number is written bare, and the line breaks around it in a quoted value are no part of it.
      return Literal(prop.DataType, Trim(value));
    } catch (const Error&) {
      // Any failure in Literal is reported as the value not being a number.
      throw Error("条件中 [" + caption + "] 的值必须是数字：" + value);
    }
  }

  const TSysClassDesc& desc_;
  static constexpr int kMaxDepth = 64;

  std::vector<Token> tokens_;
  // Index of the next unread token; Peek returns null once it reaches the end.
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

const std::vector<std::string>& NotationOperators() {
  // This order is both the dialog's list order and the set IsOperator accepts.
  static const std::vector<std::string> ops = {
      "=", "<>", ">", ">=", "<", "<=", "包含", "不包含", "开头是", "为空", "不为空"};
  return ops;
}

bool OperatorTakesValue(std::string_view op) {
  return op != "为空" && op != "不为空";
}

std::string ClauseNotation(std::string_view caption, std::string_view op, std::string_view value) {
  std::string out = "[" + std::string(caption) + "] " + std::string(op);
  // ClauseNotation("名称", "包含", "a'b") gives "[名称] 包含 'a''b'"; for 为空 the value is dropped and the
  // result is "[名称] 为空".
  if (OperatorTakesValue(op)) out += " " + QuotedStr(value);
  return out;
}

std::string ExplainNotation(const TSysClassDesc& desc, std::string_view notation) {
  std::vector<Token> tokens = Tokenize(notation);
  // A notation of only blanks produces no tokens and gives an empty text, not an error.
  if (tokens.empty()) return {};
  return Explainer(desc, std::move(tokens)).Run();
}

}  // namespace sw::clientkit
