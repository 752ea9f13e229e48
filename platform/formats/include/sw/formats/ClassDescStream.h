#pragma once
// The class description stream: the class header record, the property record and their binary form, shared by
// the module (which reads descriptions), the application server (which writes them from its dictionary) and
// the tools (which list them).
//
// Stream layout (little-endian, strings as TSysStream writes them, GBK bytes on the stream, UTF-8 in memory):
//   header: ClassID 4, LanguageType 4, FullDesc 1, SelectMode 1, QueryKind 1, SearchFlag 1, ServerCache S,
//           FromText S
//   then, when the full description is asked for or FullDesc is 1:
//           ClassFlag 2, ClassCaption S, TableName S, ClassFlag2 1, IndexFields S, ClassFlag3 1, ClassText S,
//           ClassText2 S, property count 2, and that many property records in the field order of
//           TSysPropDescRec.
// Byte values that travel in 2 or 4 bytes are written zero-extended and read back as their low byte.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sw/core/Variant.h"
#include "sw/formats/Export.h"
#include "sw/formats/USysStream.h"

namespace sw {

// Language of the captions a description carries.
enum TEnumLangType : std::uint8_t { lt_Def = 0, lt_PRC = 1, lt_USA = 2, lt_TW = 3 };

// Data type codes of `DataType` and `RefKeyType`, grouped as the system treats them.
constexpr int kMinDataType = 1;
constexpr int kMaxDataType = 27;
enum class TDataTypeClass {
  Unknown,       // outside 1..27
  Text,          // 1-10
  Integer,       // 11, 12, 15
  Decimal,       // 13, 14, 17-20
  Int64,         // 16
  DateTime,      // 21, written "YYY-MM-DD HH:NN:SS"
  Boolean,       // 22, "1"/"0"
  Date,          // 23
  Time,          // 24
  LargeInteger,  // 25
  ButtonText,    // 26, text with an ellipsis button
  DateTimeBare,  // 27, date and time with its display format, bare in SQL
};
SW_FORMATS_EXPORT TDataTypeClass DataTypeClass(int code);
// Short English name of the type class ("text", "integer", ...), for listings.
SW_FORMATS_EXPORT const char* DataTypeClassName(TDataTypeClass cls);
// True when a value of this type stands between single quotes in SQL (codes 1-10, 21-24 and 26).
SW_FORMATS_EXPORT bool IsQuotedDataType(int code);

// Edit kinds of `EditKind`.
enum TEditKind : std::uint8_t {
  ekPlain = 0,      // plain input
  ekEnum = 1,       // enumeration of type `RefId`
  ekLookup2 = 2,    // lookup in another table (class `RefId`)
  ekLookup3 = 3,    // lookup in another table, second variant
  ekDependent = 4,  // filled from the lookup of property `RefId`
};
constexpr int kMaxEditKind = 4;

// The class header record.
struct SW_FORMATS_EXPORT TSysClassDescRec {
  TEnumLangType LanguageType = lt_Def;
  std::int32_t ClassID = 0;
  std::uint8_t ClassFlag = 0;
  std::string ClassCaption;
  std::string TableName;
  std::uint8_t ClassFlag2 = 0;
  std::string IndexFields;  // default sort, comma-separated
  std::uint8_t ClassFlag3 = 0;
  std::string ClassText;
  std::uint8_t FullDesc = 0;  // 1: travels whole with each request
  std::string ClassText2;
  std::uint8_t SelectMode = 0;  // 1: lists carry a selection column; no automatic save
  std::uint8_t QueryKind = 1;   // passed with every read and search; 0: typed codes are not looked up
  std::uint8_t SearchFlag = 0;
  std::string ServerCache;  // the server's own text, returned unchanged
  std::string FromText;     // FROM clause of a class read from several tables
};

// One property (column) description as it travels, in stream order.
struct SW_FORMATS_EXPORT TSysPropDescRec {
  std::int32_t PropId = 0;  // 2 bytes on the stream, as are all 32-bit fields below except RefMode, NameProp
  std::string Caption;
  std::uint8_t DataType = 0;  // 1..27
  std::int32_t DispIndex = 0;
  std::string TableName;
  std::string FieldName;
  std::int32_t MaxLength = 0;
  std::int32_t DispWidth = 0;
  std::int32_t Decimals = 0;
  std::uint8_t EditKind = ekPlain;  // 0..4
  std::int32_t RefId = 0;
  std::int32_t RefMode = 0;    // 4 bytes, signed
  std::int32_t NameProp = 0;   // 4 bytes, signed; -n: the looked-up name shows in property n's field
  std::uint8_t MustExist = 0;  // 0/1
  std::string Condition;
  std::uint8_t AutoKind = 0;
  std::uint8_t IsKey = 0;
  std::uint8_t Editable = 0;
  std::uint8_t Visible = 0;
  std::uint8_t InList = 0;
  std::uint8_t Required = 0;
  std::uint8_t AllowAll = 0;
  std::uint8_t InCondition = 0;
  std::uint8_t PropFlag1 = 0;
  std::uint8_t SumInFooter = 0;
  std::uint8_t PropFlag2 = 0;
  std::uint8_t ZeroAsBlank = 0;
  std::uint8_t PropFlag3 = 0;
  std::uint8_t ShowCodeName = 0;
  std::uint8_t PanelCondition = 0;
  std::uint8_t InLookupList = 0;
  std::uint8_t AutoOrder = 0;
  std::uint8_t PropFlag4 = 0;
  std::string PropText1;
  std::string DefaultValue;
  std::string DisplayFormat;
  std::string BadText;
  std::string PropText2;
  std::string DisplayCaption;
  std::string TextCode;
  std::int32_t DispOrder = 0;
  std::string RefTable;
  std::string RefKeyField;
  std::uint8_t RefKeyType = 0;  // 0 or 1..27
  std::string RefNameField;
  std::string RefCondition;

  // `DisplayCaption` when not empty, else `Caption`.
  const std::string& DispCaption() const { return DisplayCaption.empty() ? Caption : DisplayCaption; }
};

// Writes the header, and the class part with the properties when `full` is set or rec.FullDesc is 1, at the
// stream's position. Properties go in ascending PropId order (list order among equal ids). A value the format
// cannot hold raises sw::Error before anything is written.
SW_FORMATS_EXPORT void WriteClassDesc(TMemoryStream& stream, const TSysClassDescRec& rec,
                                      std::span<const TSysPropDescRec* const> props, bool full);
// The same written to a new byte array with lower bound 0.
SW_FORMATS_EXPORT Variant ClassDescToVariant(const TSysClassDescRec& rec,
                                             std::span<const TSysPropDescRec* const> props, bool full);

// Reads a description at the stream's position. The header is always read; the class part and the property
// records follow when `full` is set or the FullDesc just read is 1. On success the header fields of `rec`
// take the values read and, when the class part was read, its class fields too and `props` is replaced by the
// records read; the result says whether the class part was read. A malformed or short stream raises
// sw::Error and leaves `rec`, `props` and the stream position as they were.
SW_FORMATS_EXPORT bool ReadClassDesc(TMemoryStream& stream, bool full, TSysClassDescRec& rec,
                                     std::vector<TSysPropDescRec>& props);

}  // namespace sw
