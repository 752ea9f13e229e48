/*
 * Maps data-type codes to broad type classes, and holds the owned properties of one class with
 * lookups by number, display index, field name or caption. Each added property is pointed back at
 * its description. The description moves to and from a stream or a byte-array variant: a variant
 * is wrapped in a memory stream and read the same way, and a load replaces the properties only
 * after the read succeeds.
 */
#include "sw/data/USysDict.h"

#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw {

TTypeClass TypeClass(int dataType) {
  // Only the remainder modulo 128 counts, so 139 classifies like 11, as tcNumber; a negative code
  // gives a negative remainder and falls to tcOther.
  const int code = dataType % 128;
  if (code >= 11 && code <= 20) return tcNumber;
  if (code == 21 || code == 23 || code == 24) return tcDate;
  if (code >= 1 && code <= 10) return tcText;
  if (code == 22) return tcBoolean;
  if (code == 25) return tcImage;
  return tcOther;
}

// ---- TSysClassDesc ----

TSysClassDesc::TSysClassDesc(TSysClassEntity* owner, int language, std::int32_t classId) : owner_(owner) {
  if (language < 0 || language > 0xFF)
    throw Error("class description: language " + IntToStr(language) + " is not a language code");
  // Language 0 stands for lt_Def; any other code from 1 to 255 is cast directly.
  rec_.LanguageType = language == 0 ? lt_Def : static_cast<TEnumLangType>(language);
  rec_.ClassID = classId;
}

TSysClassDesc::~TSysClassDesc() {
  Clear();
}

void TSysClassDesc::Clear() {
  while (!props_.empty()) props_.pop_back();
}

TSysPropDesc& TSysClassDesc::AddProp(std::unique_ptr<TSysPropDesc> prop) {
  if (!prop) throw Error("class description: cannot add a null property");
  // The back-pointer is set before the property moves into the list, which owns it from then on.
  prop->ClassDesc = this;
  props_.push_back(std::move(prop));
  return *props_.back();
}

TSysPropDesc* TSysClassDesc::Prop(int n) const {
  if (props_.empty()) return nullptr;
  // Position n-1 is tried first and is right when the properties are numbered 1, 2, 3 in order; if
  // n is out of range, the last property is the guess.
  TSysPropDesc* candidate =
      (n >= 1 && n <= PropCount()) ? props_[static_cast<std::size_t>(n - 1)].get() : props_.back().get();
  if (candidate->PropId == n) return candidate;
  for (const auto& p : props_)
    if (p->PropId == n) return p.get();
  // When no PropId equals n, the positional guess is returned, so the result is null only for an
  // empty description.
  return candidate;
}

// Linear scan; the first property with that display index, or null.
TSysPropDesc* TSysClassDesc::PropByIndex(int i) const {
  for (const auto& p : props_)
    if (p->DispIndex == i) return p.get();
  return nullptr;
}

// Case-insensitive; the first property in list order wins when two names match.
TSysPropDesc* TSysClassDesc::FindByFieldName(std::string_view name) const {
  for (const auto& p : props_)
    if (SameText(p->FieldName, name)) return p.get();
  return nullptr;
}

TSysPropDesc* TSysClassDesc::FindByCaption(std::string_view caption) const {
  for (const auto& p : props_)
    if (SameText(p->Caption, caption)) return p.get();
  return nullptr;
}

void TSysClassDesc::SetQueryKind(std::uint8_t v) {
  // The server cache is cleared only when the query kind actually changes.
  if (rec_.QueryKind == v) return;
  rec_.QueryKind = v;
  rec_.ServerCache.clear();
}

std::vector<const TSysPropDescRec*> TSysClassDesc::Records() const {
  std::vector<const TSysPropDescRec*> records;
  records.reserve(props_.size());
  for (const auto& p : props_) records.push_back(p.get());
  return records;
}

void TSysClassDesc::SaveToStream(TMemoryStream& stream, bool full) const {
  WriteClassDesc(stream, rec_, Records(), full);
}

void TSysClassDesc::LoadFromStream(TMemoryStream& stream, bool full) {
  std::vector<TSysPropDescRec> props;
  // A failed read returns before Clear, so the current properties stay.
  if (!ReadClassDesc(stream, full, rec_, props)) return;
  Clear();
  for (auto& p : props) AddProp(std::make_unique<TSysPropDesc>(std::move(p)));
}

void TSysClassDesc::LoadFromVariant(const Variant& data, bool full) {
  // Only a byte array is accepted; any other variant raises with the type's name.
  if (!data.IsBytes()) {
    throw Error(std::string("class description: expected a byte array, got ") + VarTypeName(data.Type()));
  }
  TMemoryStream stream(data.AsBytes().bytes);
  LoadFromStream(stream, full);
}

Variant TSysClassDesc::SaveToVariant(bool full) const {
  return ClassDescToVariant(rec_, Records(), full);
}

}  // namespace sw
