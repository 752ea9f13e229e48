#include "sw/data/TranslateWhere.h"

#include <array>
#include <cstddef>
#include <vector>

#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw {

namespace {

// Kinds of the tokens of a condition, as the token step tells them apart.
enum class TokenKind { None, Operator, Connective, Open, Close, Property, Value, Field };

bool IsOperator(std::string_view t) {
  return t == "=" || t == ">" || t == ">=" || t == "<" || t == "<=" || t == "<>" || SameText(t, "LIKE");
}

bool OnlyOf(std::string_view t, char c) {
  return !t.empty() && t.find_first_not_of(c) == std::string_view::npos;
}

bool Enclosed(std::string_view t, char open, char close) {
  return t.size() >= 2 && t.front() == open && t.back() == close;
}

// The value of a quoted token: without its enclosing quotes, a doubled quote inside read as one.
std::string Unquoted(std::string_view t) {
  return ReplaceAll(t.substr(1, t.size() - 2), "''", "'");
}

struct Placeholder {
  std::string_view text;
  std::string_view session;
  bool quoted;
};
constexpr std::array<Placeholder, 14> kPlaceholders = {{
    {"SYSTEM.ORGCODE", "CurOrgCode", true},
    {"SYSTEM.ORGNAME", "CurOrgName", true},
    {"SYSTEM.INORGCODE", "CurInOrgCode", true},
    {"SYSTEM.DEPCODE", "CurDepCode", true},
    {"SYSTEM.DEPNAME", "CurDepName", true},
    {"SYSTEM.USERID", "CurUserID", false},
    {"SYSTEM.USERCODE", "CurUserCode", true},
    {"SYSTEM.USERNAME", "CurUserName", true},
    {"SYSTEM.NKORGCODE", "CurNkOrgCode", true},
    {"SYSTEM.NKORGNAME", "CurNkOrgName", true},
    {"SYSTEM.CKCODE", "CurCkCode", true},
    {"SYSTEM.CKNAME", "CurCkName", true},
    {"SYSTEM.DUTYCODE", "CurDutyCode", true},
    {"SYSTEM.ORGTYPE", "CurOrgType", true},
}};

// Splits a condition into tokens: blanks end a token outside quotes and brackets; a quoted value (two quotes
// in a row standing for one inside it) and a bracketed reference are one token each; brackets "(" and ")"
// (runs of the same one stay together) and the operators stand apart from what surrounds them.
std::vector<std::string> Tokenize(std::string_view condition) {
  std::vector<std::string> tokens;
  std::string token;
  bool inQuote = false, inBrackets = false;
  char prev = '\0';
  const auto end = [&] {
    tokens.push_back(std::move(token));
    token.clear();
  };
  for (std::size_t i = 0; i < condition.size(); ++i) {
    const char c = condition[i];
    if (inQuote) {
      token += c;
      if (c == '\'') {
        if (i + 1 < condition.size() && condition[i + 1] == '\'') {
          token += '\'';
          prev = condition[++i];
          continue;
        }
        inQuote = false;
        end();
      }
    } else if (inBrackets) {
      if (c == '\'') {
        end();
        token = "'";
        inQuote = true;
        inBrackets = false;
      } else if (c == '[') {
        end();
        token = "[";
      } else {
        token += c;
        if (c == ']') {
          inBrackets = false;
          end();
        }
      }
    } else if (c == ' ') {
      end();
    } else if (c == '\'') {
      end();
      token = "'";
      inQuote = true;
    } else if (c == '(' || c == ')') {
      if (prev != c) end();
      token += c;
    } else if (c == '[') {
      end();
      token = "[";
      inBrackets = true;
    } else if (c == ']') {
      end();
      token = "]";
    } else {
      bool split;
      if (prev == '(' || prev == ')')
        split = true;
      else if (token == ">=" || token == "<=" || token == "<>")
        split = true;
      else if (c == '=')
        split = prev != '>' && prev != '<';
      else if (c == '>')
        split = prev != '<';
      else if (c == '<')
        split = true;
      else
        split = prev == '=' || prev == '>' || prev == '<';
      if (split) end();
      token += c;
    }
    prev = c;
  }
  // An open quote or bracket would send a broken statement to the server: refuse the condition here.
  if (inQuote) throw Error("Condition has a quote that is not closed: " + token);
  if (inBrackets) throw Error("Condition has a square bracket that is not closed: " + token);
  end();
  return tokens;
}

class Translator {
 public:
  Translator(const TSysClassDesc& desc, const WhereLookups& lookups, std::string_view lastField)
      : desc_(desc), lookups_(lookups), lastField_(lastField) {}

  TWhereTranslation Run(std::string_view condition) {
    for (const std::string& token : Tokenize(condition)) Step(token);
    return {Trim(out_), std::move(lastField_)};
  }

 private:
  TSysPropDesc* Find(std::string_view reference) const {
    return lookups_.findProp ? lookups_.findProp(reference) : FindPropIn(desc_, reference);
  }

  // Classifies one token and appends it (a value as its literal) after one blank.
  void Step(const std::string& rawToken) {
    const std::string token = Trim(rawToken);
    if (token.empty()) return;
    std::string text = token;
    TokenKind kind;
    if (IsOperator(token)) {
      kind = TokenKind::Operator;
    } else if (SameText(token, "AND") || SameText(token, "OR")) {
      kind = TokenKind::Connective;
    } else if (OnlyOf(token, '(')) {
      kind = TokenKind::Open;
    } else if (OnlyOf(token, ')')) {
      kind = TokenKind::Close;
    } else if (Enclosed(token, '[', ']')) {
      kind = TokenKind::Property;
      if (TSysPropDesc* prop = Find(token)) text = prop->FieldName;
      lastField_ = text;
    } else if (Enclosed(token, '\'', '\'') && previous_ != TokenKind::Open) {
      kind = TokenKind::Value;
    } else if (previous_ == TokenKind::Operator) {
      kind = TokenKind::Value;
    } else {
      kind = TokenKind::Field;
      lastField_ = token;
    }
    if (kind == TokenKind::Value) text = ValueLiteral(token);
    out_ += " " + text;
    previous_ = kind;
  }

  // The literal of a value token for the last field met.
  std::string ValueLiteral(const std::string& rawToken) const {
    const std::string value = Enclosed(rawToken, '\'', '\'') ? Unquoted(rawToken) : rawToken;
    if (lookups_.findArticle && (SameText(lastField_, "PLUCODE") || EndsWithText(lastField_, ".PLUCODE"))) {
      std::string plu;
      if (lookups_.findArticle(value, plu)) return QuotedStr(plu);
    }
    if (Enclosed(rawToken, '#', '#')) return rawToken.substr(1, rawToken.size() - 2);
    TSysPropDesc* prop = Find(lastField_);
    if (prop == nullptr) return Trim(rawToken);
    std::string code = value;
    if (prop->EditKind == ekEnum) {
      for (const std::string& entry : prop->EnumList) {
        const std::size_t dash = entry.find('-');
        if (dash != std::string::npos && SameText(entry.substr(dash + 1), value)) {
          code = entry.substr(0, dash);
          break;
        }
      }
    } else if (prop->EditKind == ekLookup3 && !prop->RefNameField.empty() && lookups_.findRefKey) {
      std::string key;
      if (lookups_.findRefKey(*prop, value, key)) code = key;
    }
    return Literal(prop->DataType, code);
  }

  const TSysClassDesc& desc_;
  const WhereLookups& lookups_;
  std::string lastField_;
  std::string out_;
  TokenKind previous_ = TokenKind::None;
};

}  // namespace

namespace {

// A value that goes into SQL without quotes: it must be a number ([sign] digits [. digits] [e [sign] digits],
// blanks around it allowed), anything else would be spliced into the statement as SQL.
std::string BareNumber(std::string_view text) {
  if (!TryStrToFloat(text)) throw Error("数值条件的值必须是数字，不能是: " + std::string(text));
  return std::string(text);
}

}  // namespace

std::string Literal(int dataType, std::string_view text) {
  if (IsQuotedDataType(dataType)) return QuotedStr(Trim(text));
  return TrimmedView(text).empty() ? std::string("0") : BareNumber(text);
}

std::string SubstituteSessionValues(std::string_view text, const SessionLookup& session) {
  std::string result(text);
  for (const Placeholder& p : kPlaceholders) {
    if (FindText(result, p.text) == std::string::npos) continue;
    const std::string value = session(p.session);
    result = ReplaceAllText(result, p.text, p.quoted ? QuotedStr(value) : BareNumber(value));
  }
  return result;
}

TSysPropDesc* FindPropIn(const TSysClassDesc& desc, std::string_view reference) {
  constexpr std::size_t kMaxCaption = 250;
  const bool caption = Enclosed(reference, '[', ']');
  std::string_view name = caption ? reference.substr(1, reference.size() - 2) : reference;
  const std::size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view qualifier = name.substr(0, dot);
    const TSysClassDescRec& rec = desc.Rec();
    if (!SameText(qualifier, rec.ClassCaption) && !SameText(qualifier, rec.TableName)) return nullptr;
    name = name.substr(dot + 1, caption ? kMaxCaption : std::string_view::npos);
  }
  return caption ? desc.FindByCaption(name) : desc.FindByFieldName(name);
}

TWhereTranslation TranslateWhere(const TSysClassDesc& desc, std::string_view condition,
                                 const WhereLookups& lookups, std::string_view lastField) {
  if (condition.empty()) return {{}, std::string(lastField)};
  return Translator(desc, lookups, lastField).Run(condition);
}

}  // namespace sw
