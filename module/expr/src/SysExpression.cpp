/*
 * Implements the formula evaluator: a tokenizer over GBK text, a recursive-descent value grammar
 * (sum, product, power, sign, parenthesis, value), a condition grammar (OR, AND, NOT, group,
 * relation), and the item list of variables, functions and data items. Evaluate and Execute each
 * call Begin to convert the UTF-8 text to GBK and reset the reading state, then pull tokens
 * through NextToken. NextToken resolves names against the default item first and then the item
 * list. Every error of the language goes through RaiseError, which records the message and a
 * character position and throws TExpErr; only the two entry points catch it. Values cross the
 * boundary through Inside and Outside, which convert only non-ASCII text.
 */
#include "sw/expr/SysExpression.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ExprArith.h"
#include "sw/core/CodePage.h"
#include "sw/core/MessageSink.h"
#include "sw/core/Text.h"

namespace sw {
namespace {

// An empty string counts as ASCII, so it is never converted.
bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The evaluator holds text as GBK; ASCII text is the same in both code pages and is not converted.
std::string Utf8Of(std::string_view gbk) {
  return IsAscii(gbk) ? std::string(gbk) : GbkToUtf8(gbk);
}
std::string GbkOf(std::string_view utf8) {
  return IsAscii(utf8) ? std::string(utf8) : Utf8ToGbk(utf8);
}

// Turns a UTF-8 text value into the evaluator's GBK form; non-text values and pure ASCII text come
// back unchanged.
Variant Inside(Variant v) {
  if (v.IsText() && !IsAscii(v.AsText())) return Variant(Utf8ToGbk(v.AsText()));
  return v;
}

// The reverse of Inside, used wherever a value leaves the evaluator: results, variable reads and
// data item writes.
Variant Outside(Variant v) {
  if (v.IsText() && !IsAscii(v.AsText())) return Variant(GbkToUtf8(v.AsText()));
  return v;
}

// What a byte starts when the tokenizer meets it.
enum CharClass : std::uint8_t { kStop, kDelimiter, kQuote, kMask, kDigit, kName };

// Indexed by the first byte of a token. Bytes 0xA0 to 0xFF start a name, while 0x80 to 0x9F are
// left at kStop and end the reading.
constexpr std::array<CharClass, 256> MakeCharClasses() {
  std::array<CharClass, 256>
      t{};  // everything not named below stops the reading: controls, ! # ' . @ [ ] ` |
  for (unsigned char c : std::string_view("$%()*+,-/:<=>\\^{}~")) t[c] = kDelimiter;
  t['"'] = kQuote;
  t['&'] = kMask;
  t['?'] = kMask;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kName;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kName;
  t['_'] = kName;
  for (int c = 0xA0; c <= 0xFF; ++c) t[c] = kName;
  return t;
}

constexpr std::array<CharClass, 256> kCharClasses = MakeCharClasses();

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool IsMaskChar(unsigned char c) {
  return c == '&' || c == '?' || IsDigit(c);
}
// After the first byte, digits and dots also continue a name, so "A1" or "DataSet.Field" is one
// token; a dot cannot start one because its class is kStop.
bool IsNameChar(unsigned char c) {
  return kCharClasses[c] == kName || kCharClasses[c] == kDigit || c == '.';
}

}  // namespace

// ---- items ----

TVCFItem::TVCFItem(TSysExpression& owner, std::string_view name, TItemKind kind)
    : owner_(owner), gbkName_(GbkOf(name)), kind_(kind) {}

void TVCFItem::GetValue(Variant& value) {
  value = Variant::Null();
}

std::string TVCFItem::GetName() const {
  return Utf8Of(gbkName_);
}

TVarItem::TVarItem(TSysExpression& owner, std::string_view name, Variant value)
    : TVCFItem(owner, name, TItemKind::Variable), value_(std::move(value)) {}

// ---- evaluator ----

TSysExpression::TSysExpression() {
  // The qualified call runs this class's registration; the constructor could not reach a derived
  // override anyway, as the derived part is not yet built.
  TSysExpression::RegisterFunctions();
}

TSysExpression::~TSysExpression() = default;

// The counter is undone before raising because a guard whose constructor throws never runs its
// destructor. With kMaxDepth 200, the 201st nested level is the first refused.
TSysExpression::DepthGuard::DepthGuard(TSysExpression& e) : e_(e) {
  if (++e_.depth_ > kMaxDepth) {
    --e_.depth_;
    e_.RaiseError("表达式嵌套太深!!");
  }
}

// Example: "TFRound" loses its prefix (compared ignoring case) and becomes "ROUND". The
// 50-character cut applies after the prefix is removed.
std::string TSysExpression::FunctionName(std::string_view className) {
  if (className.size() >= 2 && SameText(className.substr(0, 2), "TF")) className.remove_prefix(2);
  return UpperCase(className.substr(0, 50));
}

// The index is taken before the push, so Index() is the item's slot in items_. Only the first open
// data item becomes the default; later ones never replace it.
TDataItem* TSysExpression::AddDataItem(std::unique_ptr<TDataItem> item) {
  if (!item || !item->IsOpen()) return nullptr;
  item->index_ = static_cast<int>(items_.size());
  TDataItem* added = item.get();
  items_.push_back(std::move(item));
  if (!defaultItem_) defaultItem_ = added;
  return added;
}

// The value is stored in GBK form. A repeated name adds a second item, but lookups return the
// first, so the newer one is never found by name.
void TSysExpression::AddVariable(std::string_view name, const Variant& value) {
  items_.push_back(std::make_unique<TVarItem>(*this, name, Inside(value)));
}

// A linear scan where the first case-insensitive match wins, regardless of kind.
TVCFItem* TSysExpression::FindItemGbk(std::string_view gbkName) const {
  for (const auto& item : items_) {
    if (SameText(item->GbkName(), gbkName)) return item.get();
  }
  return nullptr;
}

TVCFItem* TSysExpression::FindItem(std::string_view name) const {
  return FindItemGbk(GbkOf(name));
}

// Unlike FindItem, this skips functions and data items, so an earlier non-variable of the same
// name does not hide the variable.
bool TSysExpression::GetVariable(std::string_view name, Variant& value) const {
  std::string gbk = GbkOf(name);
  for (const auto& item : items_) {
    if (item->Kind() == TItemKind::Variable && SameText(item->GbkName(), gbk)) {
      item->GetValue(value);
      value = Outside(std::move(value));
      return true;
    }
  }
  return false;
}

// pos_ is clamped to the text size. Example: an error raised after reading "甲+" (3 GBK bytes)
// gives ErrorPos 2.
void TSysExpression::RaiseError(const std::string& message) {
  lastError_ = message;
  errorPos_ = static_cast<int>(GbkCharCount(std::string_view(text_).substr(0, std::min(pos_, text_.size()))));
  throw TExpErr(message);
}

// LastError is already set at this point whether or not the dialog is shown.
void TSysExpression::Report(const TExpErr& e, bool showErrors) {
  if (!showErrors) return;
  MessageSink& sink = CurrentMessageSink();
  sink.Beep();
  sink.ShowMessage(e.what());
}

// ---- tokenizer ----

void TSysExpression::Begin(std::string_view utf8Text) {
  // Every field of the reading state is reset, so nothing from an earlier call, including one
  // ended by an error, carries over.
  text_ = GbkOf(utf8Text);
  pos_ = 0;
  tokenStart_ = 0;
  token_ = Token{};
  skipping_ = false;
  depth_ = 0;
}

void TSysExpression::AppendTokenByte(char c) {
  // The check comes before the append, so a token may reach exactly 255 bytes and the 256th byte
  // raises.
  if (token_.text.size() >= kMaxTokenBytes) RaiseError("单词长度超过255个字节!!");
  token_.text.push_back(c);
}

void TSysExpression::NextToken() {
  // The token is cleared first. At the end of the text, or on a stop byte, callers see an empty
  // Delimiter and read it as the end.
  token_.item = -1;
  token_.kind = TokenKind::Delimiter;
  token_.text.clear();
  const std::size_t n = text_.size();
  while (pos_ < n && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n')) ++pos_;
  // A ";" only starts a comment where a token could start; inside a string it is kept as text.
  if (pos_ < n && text_[pos_] == ';') pos_ = n;  // a comment runs to the end of the text
  tokenStart_ = pos_;
  if (pos_ >= n) return;
  const auto c = static_cast<unsigned char>(text_[pos_]);
  switch (kCharClasses[c]) {
    case kStop:
      // pos_ is not advanced here, so each further call returns the same empty token.
      return;
    case kDelimiter:
      token_.text.assign(1, static_cast<char>(c));
      ++pos_;
      return;
    // There is no escape for a quote inside a string. Newlines inside it are dropped, and an
    // unclosed string runs to the end of the text without an error.
    case kQuote:
      token_.kind = TokenKind::String;
      ++pos_;
      while (pos_ < n && text_[pos_] != '"') {
        if (text_[pos_] != '\n') AppendTokenByte(text_[pos_]);
        ++pos_;
      }
      if (pos_ < n) ++pos_;  // the closing quote
      return;
    // Only the first dot belongs to the number: "1.2.3" reads as "1.2", and the second dot then
    // stops the reading.
    case kDigit: {
      token_.kind = TokenKind::Number;
      bool dot = false;
      while (pos_ < n) {
        const auto d = static_cast<unsigned char>(text_[pos_]);
        if (d == '.' && !dot) {
          dot = true;
        } else if (!IsDigit(d)) {
          break;
        }
        AppendTokenByte(static_cast<char>(d));
        ++pos_;
      }
      // Example: "12&" keeps "12" in the token and continues as the mask "12&". A number that
      // already holds a dot never becomes a mask.
      if (dot || pos_ >= n || (text_[pos_] != '&' && text_[pos_] != '?')) return;
      [[fallthrough]];  // digits followed by "&" or "?" form a mask
    }
    case kMask:
      token_.kind = TokenKind::Mask;
      while (pos_ < n && IsMaskChar(static_cast<unsigned char>(text_[pos_]))) AppendTokenByte(text_[pos_++]);
      return;
    case kName:
      ReadName();
      return;
  }
}

void TSysExpression::ReadName() {
  const std::size_t n = text_.size();
  while (pos_ < n && IsNameChar(static_cast<unsigned char>(text_[pos_]))) AppendTokenByte(text_[pos_++]);
  const std::string& name = token_.text;
  if (name.size() <= 3) {
    std::string upper = UpperCase(name);
    if (upper == "OR" || upper == "AND" || upper == "NOT") return;  // a delimiter, written as it stands
  }
  token_.kind = TokenKind::Item;
  // The default item is checked first, so one of its members shadows a variable of the same name.
  // token_.item is the matching slot in items_.
  if (defaultItem_ && defaultItem_->FindMember(Utf8Of(name))) {
    token_.item = defaultItem_->Index();
    return;
  }
  // In an IIF branch that is not taken, a dotted name is taken as a member of the default item unread.
  if (skipping_ && defaultItem_ && name.find('.') != std::string::npos) {
    token_.item = defaultItem_->Index();
    return;
  }
  // A dotted name not resolved above must match an item name whole.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (SameText(items_[i]->GbkName(), name)) {
      token_.item = static_cast<int>(i);
      return;
    }
  }
  RaiseError("没有定义变量[" + Utf8Of(name) + "]!!");
}

// ---- value grammar ----

void TSysExpression::CheckArith(int status) {
  // Division by zero always raises. A type mismatch raises only outside a skipped IIF branch, so a
  // branch that is not taken may combine mismatched values.
  if (status == expr::kDivideByZero) RaiseError("除数为零!!");
  if (status == expr::kTypeMismatch && !skipping_) RaiseError("运算数据类型不匹配!!");
}

Variant TSysExpression::Expression() {
  // An empty quoted string "" is accepted, but the end of the text is not.
  if (token_.text.empty() && token_.kind != TokenKind::String) RaiseError("语法错误!!");
  Variant v = Sum();
  // pos_ goes back to the start of the lookahead token, yet token_ still holds it. Callers either
  // inspect token_ directly or call NextToken to read it again.
  PutBack();
  return v;
}

Variant TSysExpression::Sum() {
  Variant v = Product();
  // Left-associative: "5-3-1" evaluates to 1.
  while (IsDelimiter("+") || IsDelimiter("-")) {
    const bool minus = token_.text[0] == '-';
    NextToken();
    // "--" is no double negation: a sign may not follow a minus operator.
    if (minus && IsDelimiter("-")) RaiseError("语法错误!!");
    Variant r = Product();
    CheckArith(minus ? expr::Subtract(v, r) : expr::Add(v, r));
  }
  return v;
}

Variant TSysExpression::Product() {
  Variant v = Power();
  while (IsDelimiter("*") || IsDelimiter("/")) {
    const bool divide = token_.text[0] == '/';
    NextToken();
    Variant r = Power();
    CheckArith(divide ? expr::Divide(v, r, skipping_) : expr::Multiply(v, r));
  }
  return v;
}

Variant TSysExpression::Power() {
  DepthGuard guard(*this);
  // The sign binds tighter than "^" because Signed sits below Power: "-2^2" squares -2 and gives
  // 4.
  Variant v = Signed();
  if (IsDelimiter("^")) {
    NextToken();
    // Recursing on the right makes "^" right-associative: "2^3^2" is 2^(3^2) = 512.
    Variant r = Power();
    CheckArith(expr::Power(v, r));
  }
  return v;
}

Variant TSysExpression::Signed() {
  // Only one sign is taken before Primary, so "-+2" or "- -2" reach Value with a delimiter and
  // raise a syntax error.
  if (IsDelimiter("+") || IsDelimiter("-")) {
    const bool minus = token_.text[0] == '-';
    NextToken();
    Variant v = Primary();
    if (minus) CheckArith(expr::Negate(v));
    return v;
  }
  return Primary();
}

Variant TSysExpression::Primary() {
  if (!IsDelimiter("(")) return Value();
  NextToken();
  Variant v = Sum();
  if (!IsDelimiter(")")) RaiseError("括号不配对!!");
  NextToken();
  return v;
}

Variant TSysExpression::Value() {
  Variant v;
  switch (token_.kind) {
    case TokenKind::Number:
      // A dot marks a float, so "3." reads as 3.0; text that fails to parse yields 0.
      if (token_.text.find('.') != std::string::npos) {
        v = Variant(TryStrToFloat(token_.text).value_or(0.0));
      } else {
        v = Variant(TryStrToInt64(token_.text).value_or(0));  // too large for 64 bits: 0
      }
      break;
    case TokenKind::String:
    case TokenKind::Mask:
      v = Variant(token_.text);
      break;
    case TokenKind::Item: {
      // A function item's GetValue reads its own argument list from here and returns with ")"
      // current; the NextToken below then steps past it.
      TVCFItem& item = *items_[static_cast<std::size_t>(token_.item)];
      if (item.Kind() == TItemKind::Data) {
        // A data item receives the whole token text, dot and all, as the member name.
        const std::string name = Utf8Of(token_.text);
        static_cast<TDataItem&>(item).GetMemberValue(name, v);
        v = Inside(std::move(v));
      } else {
        item.GetValue(v);
      }
      break;
    }
    case TokenKind::Delimiter:
      RaiseError("语法错误!!");
  }
  NextToken();
  return v;
}

// ---- conditions ----

bool TSysExpression::Disjunction() {
  // OR binds looser than AND: "a=1 OR b=2 AND c=3" groups as a=1 OR (b=2 AND c=3). An error on
  // either side still raises, since neither side is skipped.
  bool c = Conjunction();
  while (IsDelimiter("OR")) {
    NextToken();
    const bool r = Conjunction();  // both sides are always evaluated
    c = c || r;
  }
  return c;
}

bool TSysExpression::Conjunction() {
  bool c = Negation();
  while (IsDelimiter("AND")) {
    NextToken();
    const bool r = Negation();
    c = c && r;
  }
  return c;
}

bool TSysExpression::Negation() {
  // NOT covers a single group; "NOT NOT a=1" reaches Value with the second NOT and raises a syntax
  // error.
  if (!IsDelimiter("NOT")) return Group();
  NextToken();
  return !Group();
}

bool TSysExpression::Group() {
  DepthGuard guard(*this);
  if (!IsDelimiter("(")) return Relation();
  NextToken();
  const bool c = Disjunction();
  if (!IsDelimiter(")")) RaiseError("括号不配对!!");
  NextToken();
  return c;
}

bool TSysExpression::Relation() {
  Variant l = Expression();
  // This re-reads the lookahead that Expression put back, so it can be taken as the operator.
  NextToken();
  expr::RelOp op = expr::RelOp::Equal;
  const bool more = pos_ < text_.size();
  if (IsDelimiter("$")) {
    op = expr::RelOp::Contains;
  } else if (IsDelimiter("=")) {
    op = expr::RelOp::Equal;
  } else if (IsDelimiter("<")) {
    // The second character of "<=" and "<>" follows without a blank.
    if (more && text_[pos_] == '=') {
      op = expr::RelOp::LessEqual;
      token_.text.push_back(text_[pos_++]);
    } else if (more && text_[pos_] == '>') {
      op = expr::RelOp::NotEqual;
      token_.text.push_back(text_[pos_++]);
    } else {
      op = expr::RelOp::Less;
    }
  } else if (IsDelimiter(">")) {
    if (more && text_[pos_] == '=') {
      op = expr::RelOp::GreaterEqual;
      token_.text.push_back(text_[pos_++]);
    } else {
      op = expr::RelOp::Greater;
    }
  } else {
    RaiseError("布尔表达式错误!!");
  }
  NextToken();
  Variant r = Expression();
  // This re-reads the token after the right side, so the caller sees what follows the relation.
  NextToken();
  bool result = false;
  // skipping_ is passed on so Compare can relax its checks in a branch that is not taken.
  switch (expr::Compare(l, op, r, skipping_, result)) {
    case expr::kRelKindsDiffer:
      RaiseError("关系式两边的表达式类型不一致!!");
    case expr::kRelBadOperand:
      RaiseError("关系式或关系运算符有错误!!");
    case expr::kRelOk:
      break;
  }
  return result;
}

// ---- entry points ----

bool TSysExpression::Evaluate(Variant& value, std::string_view text, bool showErrors) {
  try {
    Begin(text);
    NextToken();
    Variant result;
    // An empty text, or one that is only a comment, succeeds with a default-constructed Variant.
    if (IsValueToken()) result = Expression();
    // The token after the expression must be the end; anything left, such as an unmatched ")", is
    // a syntax error.
    if (!token_.text.empty()) RaiseError("语法错误!!");
    value = Outside(std::move(result));
    return true;
  } catch (const TExpErr& e) {
    Report(e, showErrors);
    return false;
  }
}

bool TSysExpression::Execute(std::string_view text, bool showErrors) {
  try {
    // An empty text returns true with no assignment made.
    Begin(text);
    for (;;) {
      NextToken();
      if (token_.kind == TokenKind::Delimiter) return true;  // end of text, operator or keyword
      const std::string target = token_.text;
      NextToken();
      if (!IsDelimiter("=")) RaiseError("缺少赋值符号\"=\"!");
      NextToken();
      Variant v = Expression();
      Assign(target, v);
      // The token after an assignment is consumed: a "," or a value goes on with the next assignment.
      NextToken();
      if (!IsDelimiter(",") && !IsValueToken()) return true;
    }
  } catch (const TExpErr& e) {
    Report(e, showErrors);
    return false;
  }
}

// Resolution order: a dotted name goes to the item named by its prefix. Otherwise a member of the
// default item is tried, then any item of that name, and failing all of these a new variable is
// appended. That new variable is then found by later assignments.
void TSysExpression::Assign(const std::string& gbkName, const Variant& value) {
  TVCFItem* item = nullptr;
  const std::size_t dot = gbkName.find('.');
  if (dot != std::string::npos) {
    item = FindItemGbk(std::string_view(gbkName).substr(0, dot));
    // A dotted name whose prefix names no item is a variable of that dotted name: reuse one already made, so
    // that a second assignment is not lost behind the first.
    if (!item) {
      TVCFItem* same = FindItemGbk(gbkName);
      if (same && same->Kind() == TItemKind::Variable) item = same;
    }
  } else if (defaultItem_ && defaultItem_->FindMember(Utf8Of(gbkName))) {
    item = defaultItem_;
  } else {
    item = FindItemGbk(gbkName);
  }
  if (!item) {
    items_.push_back(std::make_unique<TVarItem>(*this, Utf8Of(gbkName), value));
    return;
  }
  switch (item->Kind()) {
    case TItemKind::Variable:
      static_cast<TVarItem*>(item)->SetValue(value);
      break;
    case TItemKind::Data:
      // The data item receives the full name, including any dot, and the value converted back to
      // UTF-8.
      static_cast<TDataItem*>(item)->SetMemberValue(Utf8Of(gbkName), Outside(value));
      break;
    case TItemKind::Function:
      RaiseError("\"" + Utf8Of(gbkName) + "\"是一个关键字不能作为内存变量使用!!");
  }
}

}  // namespace sw
