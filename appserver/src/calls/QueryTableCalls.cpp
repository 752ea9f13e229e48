// Query tables: IGeneral's QueryTable, a select over a table, a field list and a condition, each sent
// enciphered.
#include "calls/CallEnv.h"
#include "calls/ClientStatements.h"
#include "sw/appserver/ClassQuery.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"
#include "sw/formats/PacketZip.h"
#include "sw/formats/UDesCrypt.h"

namespace sw::appserver {

void AddQueryTableCalls(CallTable& table, CallEnv& env) {
  // Arguments 1 to 4 carry the login id, table name, field list and condition, each enciphered and
  // trimmed once decrypted. Argument 0 receives the error text and argument 5 the compressed
  // result packet. The reply is the row count, or -1 on failure.
  table.Add({kIGeneralObject, rcQueryTable, "QueryTable",
             [&env](CallContext&, std::vector<Variant>& args, CallStats& s) {
               Arg(args, 5);
               args[0] = Variant(std::string());
               args[5] = Variant();
               // A failed decryption is rethrown as a cipher error that keeps the underlying
               // message.
               auto plain = [&](std::size_t i) {
                 try {
                   return Trim(DecryptText(TextArg(args, i)));
                 } catch (const Error& e) {
                   throw Error(std::string("@密文错误: ") + e.what());
                 }
               };
               auto db = env.Pool().Acquire();
               const Session se = env.OpenSession(*db, plain(1), s);
               const std::string tableName = plain(2);
               const std::string fields = plain(3);
               const std::string cond = plain(4);
               if (tableName.empty() || fields.empty()) throw Error("@表名或字段为空。");
               // The select is assembled from the client's texts, and an empty condition drops the
               // WHERE clause. Running it through RunClientStatement applies the read-first
               // sandbox and the write-right check.
               const DbResult r = RunClientStatement(env, *db, se,
                                                     "SELECT " + fields + " FROM " + tableName +
                                                         (cond.empty() ? std::string() : " WHERE " + cond));
               s.rows = static_cast<std::int64_t>(r.rows.size());
               args[5] = CompressPacket(PacketFromResult(r));
               return Variant(static_cast<std::int32_t>(r.rows.size()));
             },
             CallFailure::FixedReply, Variant(std::int32_t{-1}),
             [](std::vector<Variant>& args, const std::string& error) {
               // Slot 5 was reset to blank before any work, so a failure leaves no packet behind.
               if (!args.empty()) args[0] = Variant(error);
             }});
}

}  // namespace sw::appserver
