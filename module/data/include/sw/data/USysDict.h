#pragma once
// The class dictionary: the client-side model of one entity class as the application server describes it (a
// class header and one property description per column), and its binary stream.
//
// The stream itself is sw/formats/ClassDescStream.h; this unit adds the entity's run-time state to each
// property and the ordered, owned property list with its look-ups.
//
// Building a description in code and shipping it:
//   sw::TSysClassDesc desc(nullptr, sw::lt_PRC, 2002);
//   desc.Rec().TableName = "tUsrUser";
//   auto& p = desc.AddProp();
//   p.PropId = 1; p.FieldName = "UserCode"; p.Caption = "用户编码"; p.DataType = 1;
//   sw::Variant packet = desc.SaveToVariant(true);
//   ...
//   other.LoadFromVariant(packet, true);
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sw/core/Variant.h"
#include "sw/data/Export.h"
#include "sw/formats/ClassDescStream.h"
#include "sw/formats/USysStream.h"

namespace sw {

class TField;           // a field of the entity's client data set, bound when the entity loads data
class TSysClassEntity;  // the entity data set that owns a description
class TSysClassDesc;

// The class of a property's data type that chooses its editor, its condition control and condition
// operators, its grid footer and how its values are written in conditions.
enum TTypeClass { tcNumber = 0, tcDate = 1, tcText = 2, tcBoolean = 3, tcImage = 4, tcOther = 5 };

// The class of a DataType code taken modulo 128: 11-20 number, 21, 23 and 24 date or time, 1-10 text, 22
// boolean, 25 image, anything else other (treated as text).
SW_DATA_EXPORT TTypeClass TypeClass(int dataType);

// One property (column) description: the record that travels on the stream and the run-time state of the
// entity that owns the description.
struct SW_DATA_EXPORT TSysPropDesc : TSysPropDescRec {
  TSysPropDesc() = default;
  explicit TSysPropDesc(TSysPropDescRec rec) : TSysPropDescRec(std::move(rec)) {}

  // Run time, never streamed.
  TField* Field = nullptr;             // the data set field bound to this property
  TField* NameField = nullptr;         // the field that shows the looked-up name
  TSysClassDesc* ClassDesc = nullptr;  // the owning dictionary, set by AddProp
  std::string ExpText;                 // expression text loaded for TextCode
  std::uint8_t Ordered = 0;            // scratch mark of the display-order ranking
  std::int32_t OrderMark = 0;          // scratch value of order-number upkeep; -9999: unchanged
  std::string SavedCondition;          // Condition while a read or search substitutes values into it
  std::vector<std::string> EnumList;   // "code-name" entries of an enumeration (EditKind 1)
};

// A class description: one header record and an owned, ordered list of property descriptions.
class SW_DATA_EXPORT TSysClassDesc {
 public:
  // language 0 keeps the default language lt_Def.
  explicit TSysClassDesc(TSysClassEntity* owner = nullptr, int language = lt_Def, std::int32_t classId = 0);
  TSysClassDesc(const TSysClassDesc&) = delete;
  TSysClassDesc& operator=(const TSysClassDesc&) = delete;
  ~TSysClassDesc();

  TSysClassEntity* Owner() const { return owner_; }
  TSysClassDescRec& Rec() { return rec_; }
  const TSysClassDescRec& Rec() const { return rec_; }

  // Frees every property, the last first.
  void Clear();
  // Appends a property and makes this description its owner; returns it.
  TSysPropDesc& AddProp(std::unique_ptr<TSysPropDesc> prop);
  TSysPropDesc& AddProp() { return AddProp(std::make_unique<TSysPropDesc>()); }
  TSysPropDesc& AddProp(TSysPropDesc prop) {
    return AddProp(std::make_unique<TSysPropDesc>(std::move(prop)));
  }

  int PropCount() const { return static_cast<int>(props_.size()); }
  // The properties in list order.
  const std::vector<std::unique_ptr<TSysPropDesc>>& Props() const { return props_; }
  // Property number n: the n-th in list order when its PropId is n, else the first whose PropId is n, else
  // the n-th (the last when n is outside 1..count). Null only when the description has no properties.
  TSysPropDesc* Prop(int n) const;
  // The first property whose DispIndex is i, or null.
  TSysPropDesc* PropByIndex(int i) const;
  // The first property whose FieldName / Caption equals the text without regard to case, or null.
  TSysPropDesc* FindByFieldName(std::string_view name) const;
  TSysPropDesc* FindByCaption(std::string_view caption) const;

  // Reads a description at the stream's position. The header is always read; the class part and the
  // property records follow when `full` is set or the FullDesc just read is 1, and then replace the property
  // list. A malformed or short stream raises sw::Error and leaves the description and the stream position as
  // they were.
  void LoadFromStream(TMemoryStream& stream, bool full);
  // Writes the header, and the rest when `full` is set or FullDesc is 1, at the stream's position. Properties
  // go in ascending PropId order (list order among equal ids). A value the format cannot hold raises
  // sw::Error before anything is written.
  void SaveToStream(TMemoryStream& stream, bool full) const;
  // The same through a byte-array variant: loading accepts any lower bound, saving gives lower bound 0.
  void LoadFromVariant(const Variant& data, bool full);
  Variant SaveToVariant(bool full) const;

  // Accessors of the header. Setting QueryKind to a new value empties ServerCache.
  std::int32_t ClassID() const { return rec_.ClassID; }
  void SetClassID(std::int32_t v) { rec_.ClassID = v; }
  TEnumLangType LanguageType() const { return rec_.LanguageType; }
  void SetLanguageType(TEnumLangType v) { rec_.LanguageType = v; }
  const std::string& IndexFields() const { return rec_.IndexFields; }
  void SetIndexFields(std::string v) { rec_.IndexFields = std::move(v); }
  const std::string& ServerCache() const { return rec_.ServerCache; }
  void SetServerCache(std::string v) { rec_.ServerCache = std::move(v); }
  const std::string& FromText() const { return rec_.FromText; }
  void SetFromText(std::string v) { rec_.FromText = std::move(v); }
  std::uint8_t SelectMode() const { return rec_.SelectMode; }
  void SetSelectMode(std::uint8_t v) { rec_.SelectMode = v; }
  std::uint8_t QueryKind() const { return rec_.QueryKind; }
  void SetQueryKind(std::uint8_t v);
  std::uint8_t SearchFlag() const { return rec_.SearchFlag; }
  void SetSearchFlag(std::uint8_t v) { rec_.SearchFlag = v; }
  std::uint8_t FullDesc() const { return rec_.FullDesc; }
  void SetFullDesc(std::uint8_t v) { rec_.FullDesc = v; }

 private:
  // The stream records of the properties, in list order.
  std::vector<const TSysPropDescRec*> Records() const;

  TSysClassEntity* owner_;
  TSysClassDescRec rec_;
  std::vector<std::unique_ptr<TSysPropDesc>> props_;
};

}  // namespace sw
