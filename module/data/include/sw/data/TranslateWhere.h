#pragma once
// The texts the entity writes into SQL: the literal of a value, the session placeholders of class conditions,
// and the translation of conditions written with captions and display values into conditions over field
// names and SQL literals. Nothing here reaches the session or the server: what needs them comes in through
// functions the caller passes, so the unit runs on its own (tests, fuzzing) and the entity plugs in its
// session and server look-ups.
//
//   sw::TWhereTranslation t = sw::TranslateWhere(desc, "[用户编码]='001' AND [金额]>=10");
//   // t.Sql == "UserCode = '001' AND Amount >= 10"
#include <functional>
#include <string>
#include <string_view>

#include "sw/data/Export.h"
#include "sw/data/USysDict.h"

namespace sw {

// The SQL literal of a value of a data type: types 1-10, 21-24 and 26 give the trimmed value between single
// quotes, a quote inside it doubled; any other type gives the value as it is, which must then be a number
// (raises sw::Error otherwise: "0 or 1=1" is not spliced into a statement), or "0" when it is blank. The one
// place where the entity layer writes values into SQL.
SW_DATA_EXPORT std::string Literal(int dataType, std::string_view text);

// The value of a symbolic session name ("CurOrgCode" ... "CurOrgType"); may raise for a value that cannot
// go into a statement.
using SessionLookup = std::function<std::string(std::string_view name)>;

// Replaces the session placeholders "SYSTEM.ORGCODE" ... "SYSTEM.ORGTYPE" (any letter case, every occurrence)
// by their values from `session`: "SYSTEM.USERID" by the bare value (which must be a number, else sw::Error),
// every other one by a quoted literal (quotes inside the value doubled). Only the names whose placeholder
// occurs are looked up.
SW_DATA_EXPORT std::string SubstituteSessionValues(std::string_view text, const SessionLookup& session);

// A property of `desc` by reference: "[caption]", "[qualifier.caption]" (caption up to 250 characters),
// "field" or "qualifier.field"; the qualifier must be the class caption or the table name. Null when none
// matches.
SW_DATA_EXPORT TSysPropDesc* FindPropIn(const TSysClassDesc& desc, std::string_view reference);

// The look-ups of the translation that need more than the class description. Unset ones are skipped.
struct SW_DATA_EXPORT WhereLookups {
  // A property by reference; unset: FindPropIn on the description.
  std::function<TSysPropDesc*(std::string_view reference)> findProp;
  // The article code of a value written for a PluCode field; false when none is found.
  std::function<bool(const std::string& value, std::string& pluCode)> findArticle;
  // The key of a name typed for a property of edit kind 3 with a RefNameField; false when none is found
  // (the name then stays as typed).
  std::function<bool(const TSysPropDesc& prop, const std::string& name, std::string& key)> findRefKey;
};

struct SW_DATA_EXPORT TWhereTranslation {
  std::string Sql;        // the translated condition: the tokens joined by single blanks
  std::string LastField;  // the field name last met (a value after it is built for that field)
};

// Translates a condition: captions in square brackets become field names, values after an operator or in
// single quotes become literals of their property (enumeration names become codes, names of edit kind 3
// become keys, values between two "#" are copied as they are), everything else is kept. `lastField` is the
// field a value at the very start belongs to. An empty condition gives an empty text. A quote or square
// bracket left open raises sw::Error.
SW_DATA_EXPORT TWhereTranslation TranslateWhere(const TSysClassDesc& desc, std::string_view condition,
                                                const WhereLookups& lookups = {},
                                                std::string_view lastField = {});

}  // namespace sw
