/*
 * Converts data type codes to their classes and moves class descriptions between records and the
 * stream layout. The writer checks the header rules, then writes through DescWriter into a scratch
 * stream, with the properties sorted by PropId. It copies the result to the target only once every
 * value has been written. The reader reads into a local header and vector and checks for
 * truncation after each part. It assigns the caller's records only after everything has been read,
 * and rewinds the stream on any error. HeaderFault and PropFault hold the shared rules, so both
 * sides accept the same values.
 */
#include "sw/formats/ClassDescStream.h"

#include <algorithm>

#include "sw/core/CodePage.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw {

// ---- data type codes ----

TDataTypeClass DataTypeClass(int code) {
  // Codes 1..10 all count as text, so a range test comes before the switch. Every other code needs
  // an explicit case; 0, 28 and negative codes reach the default and give Unknown.
  if (code >= 1 && code <= 10) return TDataTypeClass::Text;
  switch (code) {
    case 11:
    case 12:
    case 15:
      return TDataTypeClass::Integer;
    case 13:
    case 14:
    case 17:
    case 18:
    case 19:
    case 20:
      return TDataTypeClass::Decimal;
    case 16:
      return TDataTypeClass::Int64;
    case 21:
      return TDataTypeClass::DateTime;
    case 22:
      return TDataTypeClass::Boolean;
    case 23:
      return TDataTypeClass::Date;
    case 24:
      return TDataTypeClass::Time;
    case 25:
      return TDataTypeClass::LargeInteger;
    case 26:
      return TDataTypeClass::ButtonText;
    case 27:
      return TDataTypeClass::DateTimeBare;
    default:
      return TDataTypeClass::Unknown;
  }
}

const char* DataTypeClassName(TDataTypeClass cls) {
  switch (cls) {
    case TDataTypeClass::Text:
      return "text";
    case TDataTypeClass::Integer:
      return "integer";
    case TDataTypeClass::Decimal:
      return "decimal";
    case TDataTypeClass::Int64:
      return "int64";
    case TDataTypeClass::DateTime:
      return "datetime";
    case TDataTypeClass::Boolean:
      return "boolean";
    case TDataTypeClass::Date:
      return "date";
    case TDataTypeClass::Time:
      return "time";
    case TDataTypeClass::LargeInteger:
      return "large-integer";
    case TDataTypeClass::ButtonText:
      return "button-text";
    case TDataTypeClass::DateTimeBare:
      return "datetime-bare";
    case TDataTypeClass::Unknown:
      break;
  }
  // Unknown, and any value outside the enumerators, ends up here.
  return "unknown";
}

// For example, 21 gives DateTime and so true, 13 gives Decimal and so false, and 16 gives Int64
// and so false.
bool IsQuotedDataType(int code) {
  switch (DataTypeClass(code)) {
    case TDataTypeClass::Text:
    case TDataTypeClass::DateTime:
    case TDataTypeClass::Boolean:
    case TDataTypeClass::Date:
    case TDataTypeClass::Time:
    case TDataTypeClass::ButtonText:
      return true;
    default:
      return false;
  }
}

namespace {

// Smallest property record: eleven 2-byte values, two 4-byte values, eighteen bytes and fifteen empty strings
// of three bytes each. A declared count that cannot fit in what remains is refused before anything is built.
constexpr std::size_t kMinPropRecordBytes = 11 * 2 + 2 * 4 + 18 + 15 * 3;

// This prefix starts every error message, e.g. "class description 42: ".
std::string Where(std::int32_t classId) {
  return "class description " + IntToStr(classId) + ": ";
}

// The index is zero-based but shown one-based, and the field name is left out when empty. For
// example, index 0 of 3 with PropId 7 and FieldName "CODE" gives "property 1 of 3 (PropId 7,
// CODE)".
std::string PropName(const TSysPropDescRec& p, std::size_t index, std::size_t count) {
  std::string name = "property " + IntToStr(static_cast<std::int64_t>(index + 1)) + " of " +
                     IntToStr(static_cast<std::int64_t>(count)) + " (PropId " + IntToStr(p.PropId);
  if (!p.FieldName.empty()) name += ", " + p.FieldName;
  return name + ")";
}

// The rules a description must keep to travel: the 0/1 flags hold 0 or 1, codes lie in their ranges. Returns
// the first fault, or an empty text. Reader and writer apply the same rules, so whatever one writes the other
// reads.
std::string HeaderFault(const TSysClassDescRec& r) {
  // Only FullDesc and SelectMode are checked here; QueryKind and SearchFlag travel with any value.
  if (r.FullDesc > 1) return "FullDesc is " + IntToStr(r.FullDesc) + ", expected 0 or 1";
  if (r.SelectMode > 1) return "SelectMode is " + IntToStr(r.SelectMode) + ", expected 0 or 1";
  return {};
}

std::string PropFault(const TSysPropDescRec& p) {
  // DataType 0 is refused, while RefKeyType may be 0. Both fields are unsigned bytes, so no
  // negative test is needed.
  if (p.DataType < kMinDataType || p.DataType > kMaxDataType)
    return "DataType " + IntToStr(p.DataType) + " is not a data type code (1..27)";
  if (p.RefKeyType > kMaxDataType) return "RefKeyType " + IntToStr(p.RefKeyType) + " is not a data type code";
  if (p.EditKind > kMaxEditKind) return "EditKind " + IntToStr(p.EditKind) + " is not an edit kind (0..4)";
  if (p.MustExist > 1) return "MustExist is " + IntToStr(p.MustExist) + ", expected 0 or 1";
  return {};
}

// Writes one description's values, converting texts to GBK and checking that each fits its field.
class DescWriter {
 public:
  DescWriter(TSysStream& s, std::int32_t classId) : s_(s), where_(Where(classId)) {}

  // WriteClassDesc sets this context before each property, and it stays in place for every later
  // failure.
  void SetContext(std::string context) { context_ = std::move(context); }

  // The limit applies to the GBK bytes, which are what travel, not to the UTF-8 length. Checking
  // here lets the message name the field.
  void Str(std::string_view utf8, const char* field) {
    const std::string gbk = Utf8ToGbk(utf8);
    if (gbk.size() > TSysStream::kMaxStringLength) {
      Fail(std::string(field) + " is " + IntToStr(static_cast<std::int64_t>(gbk.size())) +
           " bytes long, more than the 65535 a stream string can hold");
    }
    s_.WriteString(gbk);
  }

  // The parameter is 64-bit so that negative or large int32 fields are refused instead of wrapped.
  // A DispIndex of -1 or a MaxLength of 70000 fails; byte fields always pass.
  void Word(std::int64_t value, const char* field) {
    if (value < 0 || value > 0xFFFF)
      Fail(std::string(field) + " " + IntToStr(value) + " does not fit in 2 bytes (0..65535)");
    s_.WriteWord(static_cast<std::uint16_t>(value));
  }

  void Byte(std::uint8_t value) { s_.WriteByte(value); }
  // RefMode and NameProp use the full signed 4 bytes, so they need no range check.
  void Integer(std::int32_t value) { s_.WriteInteger(value); }

  // The message reads like "class description 42: property 2 of 5 (PropId 3, NAME): MaxLength
  // 70000 does not fit ...".
  [[noreturn]] void Fail(const std::string& what) const {
    throw Error(where_ + (context_.empty() ? "" : context_ + ": ") + what);
  }

 private:
  TSysStream& s_;
  std::string where_;
  std::string context_;
};

// The field order must match ReadProp exactly. If one side changes and not the other, every field
// after the change is misread.
void WriteProp(DescWriter& w, const TSysPropDescRec& p) {
  w.Word(p.PropId, "PropId");
  w.Str(p.Caption, "Caption");
  w.Word(p.DataType, "DataType");
  w.Word(p.DispIndex, "DispIndex");
  w.Str(p.TableName, "TableName");
  w.Str(p.FieldName, "FieldName");
  w.Word(p.MaxLength, "MaxLength");
  w.Word(p.DispWidth, "DispWidth");
  w.Word(p.Decimals, "Decimals");
  w.Word(p.EditKind, "EditKind");
  w.Word(p.RefId, "RefId");
  w.Integer(p.RefMode);
  w.Integer(p.NameProp);
  w.Byte(p.MustExist);
  w.Str(p.Condition, "Condition");
  w.Word(p.AutoKind, "AutoKind");
  // The seventeen flags go out as one byte each, in this fixed order, without a range check.
  for (std::uint8_t flag : {p.IsKey, p.Editable, p.Visible, p.InList, p.Required, p.AllowAll, p.InCondition,
                            p.PropFlag1, p.SumInFooter, p.PropFlag2, p.ZeroAsBlank, p.PropFlag3,
                            p.ShowCodeName, p.PanelCondition, p.InLookupList, p.AutoOrder, p.PropFlag4}) {
    w.Byte(flag);
  }
  w.Str(p.PropText1, "PropText1");
  w.Str(p.DefaultValue, "DefaultValue");
  w.Str(p.DisplayFormat, "DisplayFormat");
  w.Str(p.BadText, "BadText");
  w.Str(p.PropText2, "PropText2");
  w.Str(p.DisplayCaption, "DisplayCaption");
  w.Str(p.TextCode, "TextCode");
  w.Word(p.DispOrder, "DispOrder");
  w.Str(p.RefTable, "RefTable");
  w.Str(p.RefKeyField, "RefKeyField");
  w.Word(p.RefKeyType, "RefKeyType");
  w.Str(p.RefNameField, "RefNameField");
  w.Str(p.RefCondition, "RefCondition");
}

std::string ReadStr(TSysStream& s) {
  return GbkToUtf8(s.ReadString());
}
// For example, a word 0x0105 read for DataType gives 5. The range checks in PropFault therefore
// see only the low byte.
std::uint8_t ReadLowByte(std::uint32_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// No truncation check is made in here. A short stream yields zeros and empty strings, and the
// caller tests Truncated once the whole record is read.
TSysPropDescRec ReadProp(TSysStream& s) {
  TSysPropDescRec rec;
  TSysPropDescRec* p = &rec;
  // Word fields are zero-extended, so they read back in 0..65535 and are never negative.
  p->PropId = s.ReadWord();
  p->Caption = ReadStr(s);
  p->DataType = ReadLowByte(s.ReadWord());
  p->DispIndex = s.ReadWord();
  p->TableName = ReadStr(s);
  p->FieldName = ReadStr(s);
  p->MaxLength = s.ReadWord();
  p->DispWidth = s.ReadWord();
  p->Decimals = s.ReadWord();
  p->EditKind = ReadLowByte(s.ReadWord());
  p->RefId = s.ReadWord();
  p->RefMode = s.ReadInteger();
  p->NameProp = s.ReadInteger();
  p->MustExist = s.ReadByte();
  p->Condition = ReadStr(s);
  p->AutoKind = ReadLowByte(s.ReadWord());
  for (std::uint8_t* flag :
       {&p->IsKey, &p->Editable, &p->Visible, &p->InList, &p->Required, &p->AllowAll, &p->InCondition,
        &p->PropFlag1, &p->SumInFooter, &p->PropFlag2, &p->ZeroAsBlank, &p->PropFlag3, &p->ShowCodeName,
        &p->PanelCondition, &p->InLookupList, &p->AutoOrder, &p->PropFlag4}) {
    *flag = s.ReadByte();
  }
  p->PropText1 = ReadStr(s);
  p->DefaultValue = ReadStr(s);
  p->DisplayFormat = ReadStr(s);
  p->BadText = ReadStr(s);
  p->PropText2 = ReadStr(s);
  p->DisplayCaption = ReadStr(s);
  p->TextCode = ReadStr(s);
  p->DispOrder = s.ReadWord();
  p->RefTable = ReadStr(s);
  p->RefKeyField = ReadStr(s);
  p->RefKeyType = ReadLowByte(s.ReadWord());
  p->RefNameField = ReadStr(s);
  p->RefCondition = ReadStr(s);
  return rec;
}

}  // namespace

void WriteClassDesc(TMemoryStream& stream, const TSysClassDescRec& rec,
                    std::span<const TSysPropDescRec* const> props, bool full) {
  // Everything goes to a scratch stream first, so a value that cannot be written leaves the target untouched.
  TMemoryStream scratch;
  TSysStream s(scratch);
  DescWriter w(s, rec.ClassID);
  // A header fault raises before any byte is written. Property faults are found one by one in
  // PropId order, so the first faulty property in that order is reported.
  if (std::string fault = HeaderFault(rec); !fault.empty()) w.Fail(fault);

  w.Integer(rec.ClassID);
  w.Integer(rec.LanguageType);
  w.Byte(rec.FullDesc);
  w.Byte(rec.SelectMode);
  w.Byte(rec.QueryKind);
  w.Byte(rec.SearchFlag);
  w.Str(rec.ServerCache, "ServerCache");
  w.Str(rec.FromText, "FromText");
  // The reader uses the same condition. A description written with full set and FullDesc 0 must
  // therefore be read with full set, or its class part stays unread in the stream.
  if (full || rec.FullDesc == 1) {
    w.Word(rec.ClassFlag, "ClassFlag");
    w.Str(rec.ClassCaption, "ClassCaption");
    w.Str(rec.TableName, "TableName");
    w.Byte(rec.ClassFlag2);
    w.Str(rec.IndexFields, "IndexFields");
    w.Byte(rec.ClassFlag3);
    w.Str(rec.ClassText, "ClassText");
    w.Str(rec.ClassText2, "ClassText2");
    // More than 65535 properties raises here.
    w.Word(static_cast<std::int64_t>(props.size()), "property count");

    // Ascending PropId; a stable sort keeps list order among equal ids, so every property goes out once.
    std::vector<std::pair<const TSysPropDescRec*, std::size_t>> order;
    order.reserve(props.size());
    // Each entry keeps its position in the caller's list so that error messages name that
    // position.
    for (std::size_t i = 0; i < props.size(); ++i) order.emplace_back(props[i], i);
    // For example, PropIds [5, 2, 5] go out as 2 (list position 2), then 5 (position 1), then 5
    // (position 3).
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first->PropId < b.first->PropId; });
    for (const auto& [p, index] : order) {
      w.SetContext(PropName(*p, index, props.size()));
      if (std::string fault = PropFault(*p); !fault.empty()) w.Fail(fault);
      WriteProp(w, *p);
    }
  }
  // The target is written only now, at its own position, overwriting or growing it.
  stream.Write(scratch.Bytes().data(), scratch.Size());
}

Variant ClassDescToVariant(const TSysClassDescRec& rec, std::span<const TSysPropDescRec* const> props,
                           bool full) {
  TMemoryStream stream;
  WriteClassDesc(stream, rec, props, full);
  return Variant::Bytes(stream.TakeBytes(), 0);
}

bool ReadClassDesc(TMemoryStream& stream, bool full, TSysClassDescRec& rec,
                   std::vector<TSysPropDescRec>& props) {
  // The start is saved so that the catch can put the position back.
  const std::size_t start = stream.Position();
  try {
    TSysStream s(stream);
    TSysClassDescRec h;
    h.ClassID = s.ReadInteger();
    // The language is read from 4 bytes and only its low byte is kept; it is not checked against
    // lt_Def..lt_TW.
    h.LanguageType = static_cast<TEnumLangType>(ReadLowByte(static_cast<std::uint32_t>(s.ReadInteger())));
    h.FullDesc = s.ReadByte();
    h.SelectMode = s.ReadByte();
    h.QueryKind = s.ReadByte();
    h.SearchFlag = s.ReadByte();
    h.ServerCache = ReadStr(s);
    h.FromText = ReadStr(s);
    const std::string where = Where(h.ClassID);
    // Short reads leave the position at the end without raising, so a single test after the whole
    // header is enough. The message omits the ClassID, which may be a zero from a short read.
    if (s.Truncated()) throw Error("class description: the stream ends inside the header");
    if (std::string fault = HeaderFault(h); !fault.empty()) throw Error(where + fault);

    // This is the same condition the writer uses to decide whether the class part follows.
    const bool withProps = full || h.FullDesc == 1;
    std::vector<TSysPropDescRec> read;
    if (withProps) {
      h.ClassFlag = ReadLowByte(s.ReadWord());
      h.ClassCaption = ReadStr(s);
      h.TableName = ReadStr(s);
      h.ClassFlag2 = s.ReadByte();
      h.IndexFields = ReadStr(s);
      h.ClassFlag3 = s.ReadByte();
      h.ClassText = ReadStr(s);
      h.ClassText2 = ReadStr(s);
      const std::size_t count = s.ReadWord();
      if (s.Truncated()) throw Error(where + "the stream ends inside the class part");
      // Dividing avoids overflow and refuses an impossible count before any memory is reserved.
      // With 930 bytes remaining, at most 930 / 93 = 10 properties fit, so a count of 11 raises.
      if (count > stream.Remaining() / kMinPropRecordBytes) {
        throw Error(where + IntToStr(static_cast<std::int64_t>(count)) + " properties cannot fit in the " +
                    IntToStr(static_cast<std::int64_t>(stream.Remaining())) + " bytes that follow");
      }
      // This reservation is bounded by the check above.
      read.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        TSysPropDescRec p = ReadProp(s);
        if (s.Truncated()) {
          throw Error(where + "the stream ends inside property " +
                      IntToStr(static_cast<std::int64_t>(i + 1)) + " of " +
                      IntToStr(static_cast<std::int64_t>(count)));
        }
        // The rules are checked after reading, on the low bytes that were kept.
        if (std::string fault = PropFault(p); !fault.empty())
          throw Error(where + PropName(p, i, count) + ": " + fault);
        read.push_back(std::move(p));
      }
    }

    // Everything was read: now the description takes the values.
    rec.ClassID = h.ClassID;
    // The assignments come only after every read and check has passed. When the class part was not
    // read, the class fields and props keep their old values.
    rec.LanguageType = h.LanguageType;
    rec.FullDesc = h.FullDesc;
    rec.SelectMode = h.SelectMode;
    rec.QueryKind = h.QueryKind;
    rec.SearchFlag = h.SearchFlag;
    rec.ServerCache = std::move(h.ServerCache);
    rec.FromText = std::move(h.FromText);
    if (withProps) {
      rec.ClassFlag = h.ClassFlag;
      rec.ClassCaption = std::move(h.ClassCaption);
      rec.TableName = std::move(h.TableName);
      rec.ClassFlag2 = h.ClassFlag2;
      rec.IndexFields = std::move(h.IndexFields);
      rec.ClassFlag3 = h.ClassFlag3;
      rec.ClassText = std::move(h.ClassText);
      rec.ClassText2 = std::move(h.ClassText2);
      // props is replaced as a whole; a count of 0 leaves it empty.
      props = std::move(read);
    }
    return withProps;
  } catch (...) {
    // Any error, including one from the text conversion, rewinds the stream. rec and props are
    // still unchanged at that point.
    stream.SetPosition(start);
    throw;
  }
}

}  // namespace sw
