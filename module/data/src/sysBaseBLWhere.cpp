// Condition texts of the entity: session placeholders and property references through the entity, the
// expansion of property conditions, and the translation of conditions with the entity's look-ups plugged
// into the pure translation of TranslateWhere.h.
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/data/TranslateWhere.h"
#include "sw/data/sysBaseBL.h"
#include "sw/session/SessionValues.h"

namespace sw {

std::string SubstituteSessionValues(std::string_view text) {
  return SubstituteSessionValues(text, [](std::string_view name) {
    std::string value;
    ResolveSessionValue(name, value);  // the user number is checked to be a number on the way
    return value;
  });
}

// ---- Property references ----

TSysPropDesc* TSysClassEntity::FindProp(std::string_view reference) {
  return FindPropIn(*classDesc_, reference);
}

// ---- Condition expansion ----

std::string TSysClassEntity::ExpandCondition(const std::string& text, bool useValues) {
  if (Trim(text).empty()) return "";
  if (!useValues) return text;
  std::string result = text;
  for (const auto& prop : classDesc_->Props()) {
    if (prop->Field == nullptr) continue;
    const std::string& table = prop->TableName.empty() ? classDesc_->Rec().TableName : prop->TableName;
    const std::string reference = table + "." + prop->FieldName;
    // Only a value the condition names is written (a numeric one must be a number).
    if (FindText(result, reference) == std::string::npos) continue;
    const std::string literal = Literal(prop->DataType, prop->Field->Text());
    if (Trim(literal).empty()) return "";
    result = ReplaceAllText(result, reference, literal);
  }
  return result;
}

std::string TSysClassEntity::ExpandRefCondition(TSysPropDesc& prop) {
  std::string result = prop.RefCondition;
  if (result.empty()) return result;
  result = ReplaceAllText(result, "&CURRTABLE&", prop.RefTable);
  for (const auto& other : classDesc_->Props()) {
    if (other->Field == nullptr) continue;
    const std::string byField = "[" + other->FieldName + "]", byCaption = "[" + other->Caption + "]";
    if (FindText(result, byField) == std::string::npos && FindText(result, byCaption) == std::string::npos)
      continue;
    const std::string literal = Literal(other->DataType, other->Field->Text());
    result = ReplaceAllText(result, byField, literal);
    result = ReplaceAllText(result, byCaption, literal);
  }
  return result;
}

std::string TSysClassEntity::LookupCondition(TSysPropDesc& prop) {
  if (!prop.Condition.empty()) {
    std::string result = ExpandCondition(prop.Condition, true);
    if (!prop.RefCondition.empty()) result += " AND " + ExpandRefCondition(prop);
    return result;
  }
  if (!prop.RefCondition.empty()) return ExpandRefCondition(prop);
  return "";
}

void TSysClassEntity::ApplyRefConditions(const std::vector<int>& propNumbers) {
  bool applied = false;
  const int count = classDesc_->PropCount();
  for (int n : propNumbers) {
    if (n < 1 || n > count) continue;
    TSysPropDesc& prop = *classDesc_->Prop(n);
    if (prop.Condition.empty() && !prop.RefCondition.empty()) {
      prop.Condition = ExpandRefCondition(prop);
      applied = true;
    }
  }
  if (applied) {
    classDesc_->SetFullDesc(1);
    classDesc_->SetServerCache("");
  }
}

void TSysClassEntity::ClearRefConditions(const std::vector<int>& propNumbers) {
  const int count = classDesc_->PropCount();
  for (int n : propNumbers) {
    if (n < 1 || n > count) continue;
    TSysPropDesc& prop = *classDesc_->Prop(n);
    if (!prop.Condition.empty() && !prop.RefCondition.empty()) prop.Condition.clear();
  }
}

// ---- Condition translation ----

void TSysClassEntity::TranslateWhere(const std::string& condition) {
  TranslatedWhere.clear();
  if (condition.empty()) return;
  WhereLookups lookups;
  lookups.findProp = [this](std::string_view reference) { return FindProp(reference); };
  lookups.findArticle = [this](const std::string& value, std::string& plu) {
    return FindArticleCode(value, plu);
  };
  lookups.findRefKey = [this](const TSysPropDesc& prop, const std::string& name, std::string& key) {
    // The name column holds text, so the typed name goes in as a text literal whatever the key type is.
    try {
      TClientDataSet found;
      if (OpenClientDataSet(found, " SELECT " + prop.RefKeyField + " FROM " + prop.RefTable + " WHERE " +
                                       prop.RefNameField + "=" + Literal(1, name)) &&
          !found.IsEmpty()) {
        found.First();
        key = found.Fields(0).AsString();
        return true;
      }
    } catch (...) {
      // A name that cannot be looked up stays as typed; the search then finds what it finds.
    }
    return false;
  };
  TWhereTranslation result = sw::TranslateWhere(*classDesc_, condition, lookups, LastField);
  TranslatedWhere = std::move(result.Sql);
  LastField = std::move(result.LastField);
}

}  // namespace sw
