/*
 * Builds the statement that reads one enumeration type, sends it over the held Icomm connection,
 * and turns the reply packet into "code-name" entries. GetEnumList chains the steps:
 * EnumListStatement checks the type number before anything is sent, so a bad number never reaches
 * the server. OpenSqlPacket then returns the reply packet as sent, or inflated when it does not
 * already read as a packet.
 */
#include "sw/enumbank/EnumBank.h"

#include "sw/client/Login.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dataset/Packet.h"
#include "sw/formats/PacketZip.h"
#include "sw/hostvars/HostVars.h"

namespace sw {

std::string EnumListStatement(std::string_view typeNumber, std::string_view condition) {
  // The type is parsed and written again with IntToStr, so only a number reaches the SQL; for
  // example, " 12 " becomes EnumTypeID=12.
  std::optional<std::int64_t> type = TryStrToInt64(Trim(typeNumber));
  if (!type) throw Error("Enumeration type \"" + std::string(typeNumber) + "\" is not a number");
  std::string sql =
      "SELECT EnumValueID, EnumValueName FROM tSysEnumValue WHERE EnumTypeID=" + IntToStr(*type);
  // The condition goes in parentheses so that an OR inside it stays under the restriction to this
  // type.
  if (!Trim(condition).empty()) sql += " AND (" + std::string(condition) + ")";
  sql += " ORDER BY DispIndex, EnumValueID";
  return sql;
}

Variant OpenSqlPacket(std::string_view sql) {
  std::shared_ptr<DispatchObject> icomm = GetIcomm();
  if (!icomm) throw Error("No connection to the application server");
  Variant reply = icomm->Call(kEnumOpenSqlCall, {GetStringByName("LoginId"), std::string(sql)});
  client::RaiseIfText(reply);
  if (reply.IsBlank()) return reply;
  // The module's compression switch may or may not have the server compress: take the packet either way.
  const ByteArray& bytes = reply.AsBytes();
  // Bytes that LooksLikePacket already accepts are passed on unchanged, and anything else is
  // inflated.
  if (!LooksLikePacket(bytes.bytes)) reply = DecompressPacket(reply);
  return reply;
}

void GetEnumList(std::string_view typeNumber, std::string_view condition, std::vector<std::string>& list) {
  const Variant reply = OpenSqlPacket(EnumListStatement(typeNumber, condition));
  // The list is cleared only after the call has succeeded, so an error raised by OpenSqlPacket
  // leaves the caller's earlier entries in place.
  list.clear();
  if (reply.IsBlank()) return;
  PacketReader packet(reply);
  // Columns are found by name, so their order in the reply does not matter; a negative index means
  // the column is absent.
  int code = packet.FieldIndex("EnumValueID");
  int name = packet.FieldIndex("EnumValueName");
  if (code < 0 || name < 0) throw Error("The enumeration reply lacks EnumValueID or EnumValueName");
  // Both values are trimmed; for example, a row with EnumValueID 3 and EnumValueName " Open "
  // yields "3-Open".
  for (std::size_t row = 0; row < packet.RowCount(); ++row)
    list.push_back(Trim(packet.Value(row, static_cast<std::size_t>(code)).ToString()) + "-" +
                   Trim(packet.Value(row, static_cast<std::size_t>(name)).ToString()));
}

}  // namespace sw
