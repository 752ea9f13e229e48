/*
 * Builds class descriptions (ClassDef) from the tSysClass and tSysProp tables and from the binary
 * description sent by clients, and writes them back to that binary form. ClassDictionary caches
 * one shared, immutable description per class and language under its mutex. A translated
 * description is made by copying the lt_PRC one and overlaying captions from tSysCaption. Resolve
 * decides whether a description sent by a client is used as given or replaced by the cached one.
 * IsSqlName guards every table and field name that later reaches SQL text.
 */
#include "sw/appserver/Dictionary.h"

#include <algorithm>

#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

std::uint8_t U8(const Variant& v) {
  // A blank value reads as 0, and larger values are narrowed by the cast: 300 becomes 44.
  return v.IsBlank() ? 0 : static_cast<std::uint8_t>(v.ToInt64());
}
std::int32_t I32(const Variant& v) {
  return v.IsBlank() ? 0 : static_cast<std::int32_t>(v.ToInt64());
}
std::string Str(const Variant& v) {
  return v.IsBlank() ? std::string() : v.ToString();
}

void SortProps(ClassDef& cls) {
  // The stable sort keeps properties that share a PropId in their read order.
  std::stable_sort(cls.props.begin(), cls.props.end(),
                   [](const TSysPropDescRec& a, const TSysPropDescRec& b) { return a.PropId < b.PropId; });
}

}  // namespace

const TSysPropDescRec* ClassDef::FindField(std::string_view fieldName) const {
  for (const auto& p : props) {
    // The comparison ignores case, and the first property with that field name is returned.
    if (SameText(p.FieldName, fieldName)) return &p;
  }
  return nullptr;
}

const TSysPropDescRec* ClassDef::FindPropId(int propId) const {
  for (const auto& p : props) {
    if (p.PropId == propId) return &p;
  }
  return nullptr;
}

std::vector<const TSysPropDescRec*> ClassDef::Keys() const {
  std::vector<const TSysPropDescRec*> keys;
  for (const auto& p : props) {
    if (p.IsKey) keys.push_back(&p);
  }
  return keys;
}

bool ClassDef::IsOwnColumn(const TSysPropDescRec& p) const {
  // A property whose own table name is blank belongs to the class's table. Otherwise the trimmed
  // names must match, ignoring case.
  const std::string_view table = TrimmedView(p.TableName);
  return table.empty() || SameText(table, rec.TableName);
}

std::string_view ClassDef::OwnColumn(const TSysPropDescRec& p) const {
  const std::string_view field = TrimmedView(p.FieldName);
  // The result is empty when the column belongs to another table or is not a plain SQL name.
  // Otherwise it is a view into p.FieldName and lives only as long as p.
  return IsOwnColumn(p) && IsSqlName(field) ? field : std::string_view();
}

std::string ServerCacheToken(std::int32_t classId) {
  return "SW1:" + IntToStr(classId);
}

bool IsSqlName(std::string_view name) {
  // A name is 1 to 64 ASCII letters, digits, "_" or "$" and does not start with a digit: "Order$1"
  // passes, while "2nd" and "a b" fail.
  if (name.empty() || name.size() > 64) return false;
  if (name[0] >= '0' && name[0] <= '9') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

ClassDef ReadDescription(const Variant& bytes) {
  // Anything other than a byte array is refused before parsing.
  if (!bytes.IsBytes()) throw Error("@类描述数据格式错误。");
  ClassDef cls;
  try {
    // A header-only stream must end after the header; a stream that goes on must be a whole description.
    const auto& b = bytes.AsBytes().bytes;
    TMemoryStream stream;
    if (!b.empty()) stream.Write(b.data(), b.size());
    stream.SetPosition(0);
    // The first read takes only the header. If bytes remain, the stream is read again from its
    // start as a full description.
    ReadClassDesc(stream, false, cls.rec, cls.props);
    if (stream.Remaining() != 0) {
      stream.SetPosition(0);
      ReadClassDesc(stream, true, cls.rec, cls.props);
      if (stream.Remaining() != 0)
        throw Error(IntToStr(stream.Remaining()) + " bytes follow the description");
    }
  } catch (const Error& e) {
    // Every parse error is reported under a single user-facing prefix.
    throw Error(std::string("@类描述数据格式错误: ") + e.what());
  }
  // Properties are kept in PropId order whichever path read them.
  SortProps(cls);
  return cls;
}

Variant WriteDescription(const ClassDef& cls) {
  std::vector<const TSysPropDescRec*> props;
  props.reserve(cls.props.size());
  // The pointers point into cls.props and are used only during the call below.
  for (const auto& p : cls.props) props.push_back(&p);
  return ClassDescToVariant(cls.rec, props, true);
}

std::shared_ptr<const ClassDef> ClassDictionary::Get(DbConnection& db, std::int32_t classId,
                                                     std::uint8_t language) {
  // Any language other than lt_USA and lt_TW is served as lt_PRC, so only three keys exist per
  // class.
  if (language != lt_USA && language != lt_TW) language = lt_PRC;
  const auto key = std::make_pair(classId, language);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock is released before loading, so the database is queried without holding it. Two
    // threads that miss on the same key may both load it, and the later store replaces the earlier
    // one.
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  }
  // A translation always starts from the lt_PRC description, which this recursive Get loads and
  // caches too.
  auto cls = language == lt_PRC ? Load(db, classId) : Translate(db, *Get(db, classId, lt_PRC), language);
  std::lock_guard<std::mutex> lock(mutex_);
  cache_[key] = cls;
  return cls;
}

std::shared_ptr<const ClassDef> ClassDictionary::Translate(DbConnection& db, const ClassDef& cls,
                                                           std::uint8_t language) {
  // The copy keeps the cached lt_PRC description unchanged; only the copy's captions are
  // overwritten.
  auto out = std::make_shared<ClassDef>(cls);
  out->rec.LanguageType = static_cast<TEnumLangType>(language);
  const auto rows =
      db.Execute("SELECT PropId, Caption FROM tSysCaption WHERE ClassID = ? AND LanguageType = ?",
                 {Variant(cls.rec.ClassID), Variant(std::int32_t{language})});
  for (const auto& r : rows.rows) {
    const std::string caption = Str(r[1]);
    // An empty caption keeps the lt_PRC text. PropId 0 names the class caption rather than a
    // property.
    if (caption.empty()) continue;
    const std::int32_t propId = I32(r[0]);
    if (propId == 0) {
      out->rec.ClassCaption = caption;
    } else {
      for (auto& p : out->props) {
        if (p.PropId == propId) p.Caption = caption;
      }
    }
  }
  return out;
}

void ClassDictionary::Invalidate() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Descriptions that callers already hold stay valid through their shared pointers; only later
  // Get calls reload.
  cache_.clear();
}

ClassDef ClassDictionary::Resolve(DbConnection& db, const ClassDef& sent) {
  // A client that sends properties, or sets FullDesc to 1, has its description used as given.
  // FullDesc with no properties is refused.
  if (sent.rec.FullDesc == 1 || !sent.props.empty()) {
    if (sent.props.empty()) throw Error("@类描述没有属性。");
    return sent;
  }
  // Otherwise the dictionary's description is used, and only the client's query settings and
  // language are copied onto it.
  ClassDef cls = *Get(db, sent.rec.ClassID);
  cls.rec.FromText = sent.rec.FromText;
  cls.rec.QueryKind = sent.rec.QueryKind;
  cls.rec.SearchFlag = sent.rec.SearchFlag;
  cls.rec.SelectMode = sent.rec.SelectMode;
  cls.rec.LanguageType = sent.rec.LanguageType;
  return cls;
}

std::shared_ptr<const ClassDef> ClassDictionary::Load(DbConnection& db, std::int32_t classId) {
  const auto head = db.Execute(
      "SELECT ClassCaption, TableName, IndexFields, FromText, ClassFlag, ClassFlag2, ClassFlag3, ClassText, "
      "ClassText2, SelectMode, QueryKind, SearchFlag FROM tSysClass WHERE ClassID = ?",
      {Variant(classId)});
  // A class without a tSysClass row is reported as undefined.
  if (head.rows.empty()) throw Error("@类号 " + IntToStr(classId) + " 没有定义。");
  auto cls = std::make_shared<ClassDef>();
  const auto& h = head.rows[0];
  cls->rec.ClassID = classId;
  cls->rec.LanguageType = lt_PRC;
  cls->rec.ClassCaption = Str(h[0]);
  cls->rec.TableName = Str(h[1]);
  cls->rec.IndexFields = Str(h[2]);
  cls->rec.FromText = Str(h[3]);
  cls->rec.ClassFlag = U8(h[4]);
  cls->rec.ClassFlag2 = U8(h[5]);
  cls->rec.ClassFlag3 = U8(h[6]);
  cls->rec.ClassText = Str(h[7]);
  cls->rec.ClassText2 = Str(h[8]);
  cls->rec.SelectMode = U8(h[9]);
  // A blank QueryKind means 1, not the 0 that U8 would give.
  cls->rec.QueryKind = h[10].IsBlank() ? 1 : U8(h[10]);
  cls->rec.SearchFlag = U8(h[11]);
  // The class number yields the cache token: class 42 gets "SW1:42".
  cls->rec.ServerCache = ServerCacheToken(classId);

  const auto rows = db.Execute(
      "SELECT PropId, Caption, DataType, TableName, FieldName, MaxLength, DispWidth, Decimals, EditKind, "
      "RefId, "
      "RefMode, NameProp, MustExist, Condition, AutoKind, IsKey, Editable, Visible, InList, Required, "
      "AllowAll, "
      "InCondition, PropFlag1, SumInFooter, PropFlag2, ZeroAsBlank, PropFlag3, ShowCodeName, PanelCondition, "
      "InLookupList, AutoOrder, PropFlag4, PropText1, DefaultValue, DisplayFormat, BadText, PropText2, "
      "DisplayCaption, TextCode, DispOrder, RefTable, RefKeyField, RefKeyType, RefNameField, RefCondition "
      "FROM tSysProp WHERE ClassID = ? ORDER BY PropId",
      {Variant(classId)});
  for (const auto& r : rows.rows) {
    TSysPropDescRec p;
    // i walks the SELECT list, so each read below must stay in the same order as the columns named
    // in the query.
    int i = 0;
    p.PropId = I32(r[i++]);
    p.Caption = Str(r[i++]);
    p.DataType = U8(r[i++]);
    // DispIndex has no column and always starts at 0.
    p.DispIndex = 0;
    p.TableName = Str(r[i++]);
    p.FieldName = Str(r[i++]);
    p.MaxLength = I32(r[i++]);
    p.DispWidth = I32(r[i++]);
    p.Decimals = I32(r[i++]);
    p.EditKind = U8(r[i++]);
    p.RefId = I32(r[i++]);
    p.RefMode = I32(r[i++]);
    p.NameProp = I32(r[i++]);
    p.MustExist = U8(r[i++]);
    p.Condition = Str(r[i++]);
    p.AutoKind = U8(r[i++]);
    // These 17 flags are read in exactly their SELECT order, from IsKey through PropFlag4.
    for (std::uint8_t* flag :
         {&p.IsKey, &p.Editable, &p.Visible, &p.InList, &p.Required, &p.AllowAll, &p.InCondition,
          &p.PropFlag1, &p.SumInFooter, &p.PropFlag2, &p.ZeroAsBlank, &p.PropFlag3, &p.ShowCodeName,
          &p.PanelCondition, &p.InLookupList, &p.AutoOrder, &p.PropFlag4}) {
      *flag = U8(r[i++]);
    }
    p.PropText1 = Str(r[i++]);
    p.DefaultValue = Str(r[i++]);
    p.DisplayFormat = Str(r[i++]);
    p.BadText = Str(r[i++]);
    p.PropText2 = Str(r[i++]);
    p.DisplayCaption = Str(r[i++]);
    p.TextCode = Str(r[i++]);
    p.DispOrder = I32(r[i++]);
    p.RefTable = Str(r[i++]);
    p.RefKeyField = Str(r[i++]);
    p.RefKeyType = U8(r[i++]);
    p.RefNameField = Str(r[i++]);
    p.RefCondition = Str(r[i++]);
    cls->props.push_back(std::move(p));
  }
  SortProps(*cls);
  return cls;
}

}  // namespace sw::appserver
