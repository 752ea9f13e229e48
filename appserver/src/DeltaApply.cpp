/*
 * Writes a client's delta packet into a class's own table as parameterised INSERT, UPDATE and
 * DELETE statements. StoredValue first converts every value to its stored form. The delta's rows
 * are applied in three passes, one per kind of change. Updates and deletes find their row by key
 * plus every changed old value, so a row changed elsewhere in the meantime matches nothing and is
 * reported as a conflict. The caller supplies the connection and the NextIdFn that fills blank
 * automatic keys.
 */
#include "sw/appserver/DeltaApply.h"

#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/dataset/Packet.h"

namespace sw::appserver {
namespace {

// Pairs a property of the class with the index of its field in the delta and its trimmed column
// name.
struct Column {
  const TSysPropDescRec* prop;
  int field;  // index in the delta
  std::string name;
};

void AddMatch(std::string& where, std::vector<Variant>& params, const std::string& name, const Variant& v) {
  if (!where.empty()) where += " AND ";
  // A blank value is matched with IS NULL because "= NULL" matches no row. ("ID", 5) then ("Name",
  // blank) builds "ID = ? AND Name IS NULL" with the single parameter 5.
  if (v.IsBlank()) {
    where += name + " IS NULL";
  } else {
    where += name + " = ?";
    params.push_back(v);
  }
}

}  // namespace

Variant StoredValue(const Variant& v, int dataType) {
  // Blank values of every type are stored as Null.
  if (v.IsBlank()) return Variant::Null();
  switch (dataType) {
    // Types 21 and 27 store a date or a number as a full "yyyy-mm-dd hh:nn:ss" text. Other values
    // of these types are stored as their trimmed text.
    case 21:
    case 27:
      if (v.Type() == VarType::Date || v.IsNumeric())
        return Variant(FormatDateTime("yyyy-mm-dd hh:nn:ss", v.ToDateTime()));
      return Variant(Trim(v.ToString()));
    case 23:
      if (v.Type() == VarType::Date || v.IsNumeric()) {
        // Type 23 keeps only the date and sets the time to 00:00:00, so these values compare as
        // text with the full date-times.
        return Variant(FormatDateTime("yyyy-mm-dd", v.ToDateTime()) + " 00:00:00");
      }
      return Variant(Trim(v.ToString()));
    case 24:
      if (v.Type() == VarType::Date || v.IsNumeric())
        return Variant(FormatDateTime("hh:nn:ss", v.ToDateTime()));
      return Variant(Trim(v.ToString()));
    case 22:
      // Type 22 stores a boolean as "1" or "0". Any other value of this type is stored as its
      // plain text, without trimming.
      if (v.Type() == VarType::Boolean) return Variant(v.ToBool() ? "1" : "0");
      return Variant(v.ToString());
    default:
      return v;
  }
}

std::size_t ApplyDelta(DbConnection& db, const ClassDef& cls, const Variant& delta, const NextIdFn& nextId) {
  // The table name and each field name are joined into the SQL text, so each must be a plain SQL
  // name first.
  if (!IsSqlName(cls.rec.TableName)) throw Error("@表名称不合法: " + cls.rec.TableName);
  std::unique_ptr<DeltaReader> reader;
  try {
    reader = std::make_unique<DeltaReader>(delta);
  } catch (const Error& e) {
    throw Error(std::string("@修改数据包格式错误: ") + e.what());
  }
  std::vector<Column> cols;
  for (const auto& p : cls.props) {
    // A column is taken only when the class owns it and the delta has its field. A field missing
    // from the delta is skipped silently, and a bad field name raises an error only when the delta
    // carries it.
    if (!cls.IsOwnColumn(p)) continue;
    const int f = reader->FieldIndex(Trim(p.FieldName));
    if (f < 0) continue;
    if (!IsSqlName(Trim(p.FieldName))) throw Error("@字段名称不合法: " + p.FieldName);
    cols.push_back({&p, f, Trim(p.FieldName)});
  }
  std::vector<const Column*> keys;
  for (const auto& c : cols) {
    if (c.prop->IsKey) keys.push_back(&c);
  }
  const std::string& table = cls.rec.TableName;
  // Deletes first, then changes, then inserts (each in delta order): a row deleted and another added with
  // its key, or a key changed and the old key given to a new row, then saves as the user sees it.
  for (const TUpdateKind pass : {TUpdateKind::ukDelete, TUpdateKind::ukModify, TUpdateKind::ukInsert}) {
    for (std::size_t i = 0; i < reader->Count(); ++i) {
      const TUpdateKind kind = reader->Kind(i);
      if (kind != pass) continue;
      std::vector<Variant> params;
      std::string sql;
      if (kind == TUpdateKind::ukInsert) {
        std::string names, marks;
        for (const auto& c : cols) {
          Variant v = StoredValue(reader->NewValue(i, c.field), c.prop->DataType);
          // A blank key whose AutoKind is 1 gets a value from nextId(ClassID, PropId). Values that
          // are still blank are left out of the column list.
          if (v.IsBlank() && c.prop->IsKey && c.prop->AutoKind == 1) {
            v = Variant(nextId(cls.rec.ClassID, c.prop->PropId));
          }
          if (v.IsBlank()) continue;
          names += (names.empty() ? "" : ", ") + c.name;
          marks += marks.empty() ? "?" : ", ?";
          params.push_back(std::move(v));
        }
        // An insert whose columns are all blank would have an empty column list, so it is refused.
        if (names.empty()) throw Error("@新增记录没有任何数据。");
        sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
      } else {
        if (keys.empty()) throw Error("@类 " + IntToStr(cls.rec.ClassID) + " 没有关键字段，不能修改或删除。");
        std::string where;
        std::vector<Variant> whereParams;
        for (const Column* k : keys) {
          const Variant old = StoredValue(reader->OldValue(i, k->field), k->prop->DataType);
          // A key without an old value could not find its row, so the change is refused rather
          // than matching on IS NULL.
          if (old.IsBlank()) throw Error("@修改数据包缺少关键字段 " + k->name + " 的原值。");
          AddMatch(where, whereParams, k->name, old);
        }
        if (kind == TUpdateKind::ukModify) {
          std::string sets;
          for (const auto& c : cols) {
            // Only changed columns are set. A changed non-key column also adds its old value to
            // the WHERE clause, which detects a concurrent edit; the keys are already there.
            if (!reader->Changed(i, c.field)) continue;
            sets += (sets.empty() ? "" : ", ") + c.name + " = ?";
            params.push_back(StoredValue(reader->NewValue(i, c.field), c.prop->DataType));
            if (!c.prop->IsKey) {
              AddMatch(where, whereParams, c.name,
                       StoredValue(reader->OldValue(i, c.field), c.prop->DataType));
            }
          }
          // A modification that changes nothing issues no statement, so it can never count as a
          // conflict.
          if (sets.empty()) continue;
          sql = "UPDATE " + table + " SET " + sets + " WHERE " + where;
        } else {
          sql = "DELETE FROM " + table + " WHERE " + where;
        }
        // SET parameters come before WHERE parameters, matching the order of the "?" marks in the
        // text.
        params.insert(params.end(), whereParams.begin(), whereParams.end());
      }
      DbResult r;
      try {
        r = db.Execute(sql, params);
      } catch (const Error& e) {
        throw Error(std::string("@数据保存错误: ") + e.what());
      }
      // Zero affected rows on an update or delete means the row was deleted or changed since it
      // was read. An insert is never checked this way.
      if (kind != TUpdateKind::ukInsert && r.affected == 0) throw Error(kConflictMessage);
    }
  }
  // The count covers every entry of the delta, including modifications skipped because they
  // changed nothing.
  return reader->Count();
}

}  // namespace sw::appserver
