// Class data and searches: class descriptions, reads, searches and saves of class data, point reads of one
// property and new ids.
#include <optional>

#include "calls/CallEnv.h"
#include "calls/ClientStatements.h"
#include "sw/appserver/ClassQuery.h"
#include "sw/appserver/DeltaApply.h"
#include "sw/core/DateTime.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/Text.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"
#include "sw/formats/PacketZip.h"

namespace sw::appserver {
namespace {

// Classes whose rows the server itself maintains: sessions, the operation analysis and the log.
bool IsReadOnlyClass(std::int32_t classId) {
  return classId == 2007 || classId == 2216 || classId == 1017;
}

// Applies one class's changes sent with a save; the number of rows changed.
std::size_t ApplyOne(CallEnv& env, DbConnection& db, const Variant& descArg, const Variant& deltaArg,
                     const Session& se) {
  bool zipped = false;
  // Unpack sets zipped, so the next line makes later replies to this session follow how this
  // description was sent.
  const ClassDef cls = env.Dictionary().Resolve(db, ReadDescription(env.Unpack(descArg, zipped)));
  env.RememberZip(se, zipped);
  if (IsReadOnlyClass(cls.rec.ClassID)) {
    throw Error("@类 " + IntToStr(cls.rec.ClassID) + " 的数据由服务器维护，不能保存。");
  }
  bool deltaZipped = false;
  const Variant delta = env.Unpack(deltaArg, deltaZipped);
  // A blank delta returns 0 without applying anything, but only after the read-only check above
  // has run.
  if (delta.IsBlank()) return 0;
  // Ids for new rows come from the environment's NextId on this same connection.
  return ApplyDelta(db, cls, delta, [&](std::int32_t c, std::int32_t p) { return env.NextId(db, c, p); });
}

}  // namespace

void AddClassDataCalls(CallTable& table, CallEnv& env) {
  table.Add({kIcommObject, rcGetClassDesc, "GetClassDesc",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               // Each call takes its own pooled connection, and the token is checked before any
               // later argument is read, so a bad token reports kSessionInvalid first.
               auto db = env.Pool().Acquire();
               const Session se = env.OpenSession(*db, TextArg(args, 0), s);
               const std::int32_t classId = IntArg(args, 1);
               const std::int32_t language = IntArg(args, 2);
               // The dictionary takes a uint8 language, so values are range-checked rather than
               // cast: 300 is refused instead of wrapping to 44.
               if (language < 0 || language > 255) throw Error("@语言代码超出范围: " + IntToStr(language));
               const auto cls = env.Dictionary().Get(*db, classId, static_cast<std::uint8_t>(language));
               // The logged row count is the number of property descriptions in the class.
               s.rows = static_cast<std::int64_t>(cls->props.size());
               return env.PackFor(se, WriteDescription(*cls));
             }});

  table.Add({kIcommObject, rcReadClassData, "ReadClassData",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               auto db = env.Pool().Acquire();
               const Session se = env.OpenSession(*db, TextArg(args, 0), s);
               bool zipped = false;
               const ClassDef cls =
                   env.Dictionary().Resolve(*db, ReadDescription(env.Unpack(Arg(args, 1), zipped)));
               env.RememberZip(se, zipped);
               // The plan is built with an empty field list and an empty where; the condition
               // argument is added afterwards by ApplyReadCondition.
               SelectPlan plan = BuildClassSelect(cls, "", "");
               const std::string condition = TextArg(args, 2);
               ApplyReadCondition(cls, condition, plan);
               std::int64_t total = 0;
               std::size_t rows = 0;
               // A condition is the client's SQL: the read runs in its sandbox.
               std::optional<ClientSqlScope> sandbox;
               // An empty or whitespace-only condition runs without a sandbox.
               if (!Trim(condition).empty()) sandbox.emplace(*db, ReaderRules(env));
               // Passing zipped makes the reply packet compressed exactly when the description
               // arrived compressed.
               Variant packet = RunClassSelect(*db, plan, env.Options().maxRows, total, rows, zipped);
               // Commit is reached only if the select returned; when RunClassSelect throws, the
               // scope is destroyed without it.
               if (sandbox) sandbox->Commit();
               s.rows = static_cast<std::int64_t>(rows);
               return packet;
             }});

  table.Add(
      {kIcommObject, rcSearchClassData, "SearchClassData",
       [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
         const TDateTime received = Now();
         auto db = env.Pool().Acquire();
         const Session se = env.OpenSession(*db, TextArg(args, 0), s);
         bool zipped = false;
         const ClassDef cls =
             env.Dictionary().Resolve(*db, ReadDescription(env.Unpack(Arg(args, 1), zipped)));
         env.RememberZip(se, zipped);
         const std::string fieldList = TextArg(args, 2);
         // The field-list argument doubles as a mode switch: when it equals kSearchTimingMode the
         // timing reply is chosen and the plan gets an empty field list.
         const bool timing = fieldList == kSearchTimingMode;
         // The where clause is the optional fifth argument: with four or fewer arguments the
         // search has no condition, and argument 3 is not read.
         const std::string where = args.size() > 4 ? TextArg(args, 4) : std::string();
         const SelectPlan plan = BuildClassSelect(cls, timing ? "" : fieldList, where);
         const TDateTime queryStart = Now();
         std::int64_t total = 0;
         std::size_t rows = 0;
         // A condition is the client's SQL: the search runs in its sandbox.
         std::optional<ClientSqlScope> sandbox;
         if (!Trim(where).empty()) sandbox.emplace(*db, ReaderRules(env));
         // The timing mode reports building and compressing apart; otherwise the packet is compressed
         // as it is written.
         Variant packet = RunClassSelect(*db, plan, env.Options().maxRows, total, rows, zipped && !timing);
         if (sandbox) sandbox->Commit();
         const TDateTime built = Now();
         s.rows = static_cast<std::int64_t>(rows);
         if (timing) {
           // Here compression happens after `built` is taken, so the gap between the fourth and
           // fifth dates measures compression; the last two dates are both taken at return.
           Variant zippedPacket = zipped ? CompressPacket(packet) : packet;
           return Variant::Array({std::move(zippedPacket), Variant::Date(received), Variant::Date(queryStart),
                                  Variant::Date(built), Variant::Date(Now()), Variant::Date(Now())});
         }
         // The normal reply pairs the packet with the total count from RunClassSelect, narrowed to
         // int32.
         return Variant::Array({std::move(packet), Variant(static_cast<std::int32_t>(total))});
       }});

  table.Add({kIcommObject, rcSaveClassData, "SaveClassData",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               auto db = env.Pool().Acquire();
               const Session se = env.OpenSession(*db, TextArg(args, 0), s);
               // The transaction spans the whole apply; if ApplyOne throws, Commit is never
               // reached.
               DbTransaction tx(*db);
               s.rows = static_cast<std::int64_t>(ApplyOne(env, *db, Arg(args, 1), Arg(args, 2), se));
               tx.Commit();
               // Success always replies the integer 1; failures take the entry's default
               // TextReply.
               return Variant(std::int32_t{1});
             }});

  table.Add({kIcommObject, rcSaveMasterDetailData, "SaveMasterDetailData",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               auto db = env.Pool().Acquire();
               const Session se = env.OpenSession(*db, TextArg(args, 0), s);
               // Arg checks both positions exist, which is what makes the direct args[1] and
               // args[2] indexing below valid.
               if (!Arg(args, 1).IsArray() || !Arg(args, 2).IsArray()) throw Error("@主从数据应为数组。");
               const VariantArray& descs = args[1].AsArray();
               const VariantArray& deltas = args[2].AsArray();
               DbTransaction tx(*db);
               // Array bounds may start anywhere; descriptions and deltas are paired by equal
               // index, so a description at index 3 needs a delta at index 3.
               for (std::int32_t i = descs.low; i <= descs.High(); ++i) {
                 const Variant& desc = descs.At(i);
                 // A text element is the head text of the save, not a class: it is skipped.
                 if (desc.IsText()) continue;
                 if (i < deltas.low || i > deltas.High())
                   throw Error("@主从数据的类描述与修改数据个数不一致。");
                 const Variant& delta = deltas.At(i);
                 // A text delta skips its class as well, so nothing is applied for that pair.
                 if (delta.IsText()) continue;
                 // Every class shares the one transaction: a failure in any class leaves all of
                 // them uncommitted.
                 s.rows += static_cast<std::int64_t>(ApplyOne(env, *db, desc, delta, se));
               }
               tx.Commit();
               return Variant(std::int32_t{1});
             }});

  table.Add(
      {kIcommObject, rcGetPropValue, "GetPropValue",
       [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
         // Reading argument 6 first makes a call with fewer than seven arguments fail before any
         // output slot is written.
         Arg(args, 6);
         // Slot 0 is an output that starts at 0; it ends as 1 when a row was found, 0 when none,
         // and -1 from the error handler.
         args[0] = Variant(std::int32_t{0});
         auto db = env.Pool().Acquire();
         env.OpenSession(*db, TextArg(args, 1), s);
         const auto cls = env.Dictionary().Get(*db, IntArg(args, 3));
         // The column of a property named by field name or caption (views into the class, nothing
         // copied).
         auto find = [&](const std::string& name) {
           const std::string_view trimmed = TrimmedView(name);
           // The field name is tried first; captions are searched only when no field matches, and
           // among captions the last match wins.
           const TSysPropDescRec* p = cls->FindField(trimmed);
           if (p == nullptr) {
             for (const auto& q : cls->props) {
               if (SameText(q.Caption, trimmed)) p = &q;
             }
           }
           // A property whose own column is empty is reported the same way as an unknown name.
           const std::string_view column = p == nullptr ? std::string_view() : cls->OwnColumn(*p);
           if (column.empty()) throw Error("@类 " + IntToStr(cls->rec.ClassID) + " 没有属性 " + name + "。");
           return column;
         };
         const std::string_view field = find(TextArg(args, 2));
         const std::string_view key = find(TextArg(args, 4));
         const std::string_view tableName = cls->rec.TableName;
         std::string sql;
         sql.reserve(field.size() + tableName.size() + key.size() + 24);
         // The column and table names come from the class dictionary, not from the client's text;
         // only the key value is bound, as the single ? parameter.
         sql.append("SELECT ")
             .append(field)
             .append(" FROM ")
             .append(tableName)
             .append(" WHERE ")
             .append(key)
             .append(" = ?");
         // The first row's value is taken as it is read: no result table is built for one value.
         Variant value = Variant::Null();
         s.rows = static_cast<std::int64_t>(db->ExecuteEach(
             sql, {Variant(TextArg(args, 5))},
             [&value, first = true](const std::vector<DbColumn>&, std::span<const DbValue> row) mutable {
               // Only the first row's value is kept, while the returned count includes every row:
               // two matching rows give rows 2 and slot 0 set to 1.
               if (first) value = row[0].ToVariant();
               first = false;
             }));
         args[6] = std::move(value);
         args[0] = Variant(std::int32_t{s.rows == 0 ? 0 : 1});
         return Variant();
       },
       CallFailure::FixedReply, Variant(),
       [](std::vector<Variant>& args, const std::string&) {
         // On failure slot 0 becomes -1 and slot 6 keeps whatever the body left there.
         if (!args.empty()) args[0] = Variant(std::int32_t{-1});
       }});

  table.Add(
      {kIcommObject, rcGetNewID, "GetNewID", [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
         try {
           auto db = env.Pool().Acquire();
           env.OpenSession(*db, TextArg(args, 0), s);
           const std::int32_t classId = IntArg(args, 1);
           const std::int32_t propId = IntArg(args, 2);
           env.Dictionary().Get(*db, classId);
           s.rows = 1;
           // The new id is returned as text, not as a number.
           return Variant(IntToStr(env.NextId(*db, classId, propId)));
         } catch (const Error& e) {
           std::string text = e.what();
           // The leading '@' of the inner error is removed so that the text reads on after the
           // prefix.
           if (!text.empty() && text[0] == '@') text.erase(0, 1);
           // Errors of this call begin with "函数" so that the module raises them instead of reading a
           // number.
           throw Error("函数GetNewID执行错误: " + text);
         }
       }});
}

}  // namespace sw::appserver
