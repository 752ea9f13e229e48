/*
 * Implements the server access declared above. Acquire fetches each remote object through the
 * host's holder, probes it, and rebuilds it on failure. Every TAppServerInterface method acquires
 * Icomm afresh for each call, sends the current login id, and compresses or decompresses packets
 * through the switch functions. It also raises a text reply as an error. SearchClassData also
 * records its count and time stamps in lastSearch, which SearchTimes and SearchCount alias.
 * ServerAccessUnit registers its instance with a process-wide CurrentOwner, and AppServerIntf
 * always mirrors that owner's current entry.
 */
#include "sw/server/sysPstInterface.h"

#include "sw/client/Login.h"
#include "sw/common/CommonUnits.h"
#include "sw/core/CurrentOwner.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dataset/Packet.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/PacketZip.h"
#include "sw/hostvars/HostVars.h"
#include "sw/session/SessionValues.h"
#include "sw/srvlink/SrvLink.h"

namespace sw {

namespace {
// Count and time stamps of the last search reply (its packet is the caller's alone).
TSearchReply lastSearch{Variant(), 0, {}};
}  // namespace

// References into lastSearch: writing through SearchTimes or SearchCount writes lastSearch itself,
// so there is one copy of the statistics.
std::array<TDateTime, 7>& SearchTimes = lastSearch.Times;
std::int32_t& SearchCount = lastSearch.Count;
IAppServerIntf* AppServerIntf = nullptr;

// ---- Remote objects ----

namespace {

// One remote object as Acquire needs it: the name used to look up its server identifier, the call
// number of its probe, and the host's getter and setter for the held connection.
struct HeldObject {
  std::string_view name;
  std::int32_t probe;
  std::shared_ptr<DispatchObject> (*get)();
  void (*set)(std::shared_ptr<DispatchObject>);
};

constexpr HeldObject kIcomm{kIcommObject, rcCheckConnection, GetIcomm, SetIcomm};
constexpr HeldObject kIGeneral{kIGeneralObject, rcCheckGeneralConnection, GetIGeneral, SetIGeneral};

// Reads identifier, port and address in that order, as the host expects them to be asked for.
void Connect(const HeldObject& object) {
  std::string guid = UGetServerGUID(object.name);
  int port = GetAppServerPort();
  std::string address = GetAppServerIp();
  object.set(GetServerInterface(address, port, guid));
}

// The held connection is probed with an empty argument list. Only a std::exception from the probe
// counts as failure; the dead connection is then freed and a new one is made. The holder is read
// again at the end because Connect stores through the setter rather than returning.
std::shared_ptr<DispatchObject> Acquire(const HeldObject& object) {
  std::shared_ptr<DispatchObject> held = object.get();
  if (!held) {
    Connect(object);
  } else {
    bool alive = true;
    try {
      held->Call(object.probe, {});
    } catch (const std::exception&) {
      alive = false;  // the probe's error is not the caller's: replace the connection instead
    }
    if (!alive) {
      // The same three values Connect reads, asked for in the same order, so that FreeConnection
      // names the connection that was held.
      std::string guid = UGetServerGUID(object.name);
      int port = GetAppServerPort();
      std::string address = GetAppServerIp();
      FreeConnection(address, port, guid);
      Connect(object);
    }
  }
  std::shared_ptr<DispatchObject> now = object.get();
  if (!now) throw Error("No connection to the application server object " + std::string(object.name));
  return now;
}

// Convention 2: a text in place of a variant result is the server's error message.
const Variant& RaiseTextReply(const Variant& reply) {
  // Returns the reply itself so that callers can chain the check into the unpacking.
  client::RaiseIfText(reply);
  return reply;
}

}  // namespace

std::shared_ptr<DispatchObject> GetIcommIntf() {
  return Acquire(kIcomm);
}
std::shared_ptr<DispatchObject> GetIGeneralIntf() {
  return Acquire(kIGeneral);
}

// ---- Packet compression switch ----

bool PacketZipOn() {
  // For example, style 2 with "UserNetType" "0" gives off, and style 2 with "1" gives on; style 0
  // or 1 decides without asking for the net type.
  int style = GetDataZipStyle();
  if (style == 0) return false;
  if (style == 1) return true;
  return GetStringByName("UserNetType") != "0";
}

Variant ZipPacketPerSwitch(const Variant& packet) {
  // The byte check comes first, so non-packet values never trigger the host queries inside
  // PacketZipOn.
  if (!packet.IsBytes() || !PacketZipOn()) return packet;
  return CompressPacket(packet);
}

Variant UnzipPacketPerSwitch(const Variant& packet) {
  if (!packet.IsBytes() || !PacketZipOn()) return packet;
  return DecompressPacket(packet);
}

// ---- TAppServerInterface ----

void TAppServerInterface::OpenSQL(std::string_view sql, Variant& data) {
  auto icomm = GetIcommIntf();
  Variant reply = icomm->Call(rcOpenSQL, {GetCurLoginID(), sql});
  data = UnzipPacketPerSwitch(RaiseTextReply(reply));
}

std::int64_t TAppServerInterface::GetNewID(std::int32_t classId, std::int32_t propId) {
  auto icomm = GetIcommIntf();
  std::string text = icomm->Call(rcGetNewID, {GetCurLoginID(), classId, propId}).ToString();
  // A reply starting with "函数" is the server's error text and is raised whole. Any other reply
  // must parse as a 64-bit integer, so "1024" gives 1024 while "12a" raises the format error.
  if (text.starts_with("函数")) throw Error(text);
  std::optional<std::int64_t> id = TryStrToInt64(text);
  if (!id) throw Error("'" + text + "' is not a valid integer value");
  return *id;
}

void TAppServerInterface::GetClassDesc(std::int32_t classId, std::uint8_t language, Variant& data) {
  auto icomm = GetIcommIntf();
  // The language byte is widened to a 32-bit integer so that the call carries a plain integer
  // argument.
  Variant reply = icomm->Call(rcGetClassDesc, {GetCurLoginID(), classId, std::int32_t{language}});
  data = UnzipPacketPerSwitch(RaiseTextReply(reply));
}

void TAppServerInterface::ReadClassData(const Variant& classDesc, std::string_view condition, Variant& data) {
  auto icomm = GetIcommIntf();
  Variant reply = icomm->Call(rcReadClassData, {GetCurLoginID(), ZipPacketPerSwitch(classDesc), condition});
  data = UnzipPacketPerSwitch(RaiseTextReply(reply));
}

TSearchReply TAppServerInterface::SearchClassData(const Variant& classDesc, std::string_view fieldList,
                                                  std::string_view addWhere, std::string_view extra) {
  // Only normal searches mark the login id with a leading "@", so a login id "ABC" goes out as
  // "@ABC"; in timing mode it goes out unchanged.
  const bool timing = fieldList == kSearchTimingMode;
  std::string login = GetCurLoginID();
  if (!timing) login = "@" + login;
  auto icomm = GetIcommIntf();
  Variant reply =
      icomm->Call(rcSearchClassData, {login, ZipPacketPerSwitch(classDesc), fieldList, addWhere, extra});
  TSearchReply result;
  // Time stamp 5 is stored before the text check, so even an error reply updates SearchTimes[5].
  result.Times[5] = Now();
  SearchTimes[5] = result.Times[5];
  RaiseTextReply(reply);
  if (timing) {
    if (!reply.IsArray() || reply.AsArray().items.size() < 6)
      throw Error("The server's timing reply to SearchClassData is not an array of six elements");
    const std::vector<Variant>& items = reply.AsArray().items;
    // In timing mode the count is the high bound of the still-compressed byte array (-1 when
    // element 0 is not bytes), and elements 1 to 5 become time stamps 0 to 4.
    result.Count = items[0].IsBytes() ? items[0].AsBytes().High() : -1;
    result.Packet = UnzipPacketPerSwitch(items[0]);
    result.Times[6] = Now();
    for (std::size_t i = 0; i < 5; ++i) result.Times[i] = items[i + 1].ToDateTime();
  } else if (reply.IsArray()) {
    const std::vector<Variant>& items = reply.AsArray().items;
    if (items.size() < 2)
      throw Error("The server's reply to SearchClassData is an array of fewer than two elements");
    result.Packet = UnzipPacketPerSwitch(items[0]);
    result.Count = items[1].ToInt32();
  } else {
    result.Packet = UnzipPacketPerSwitch(reply);
    result.Count = -1;
  }
  lastSearch.Count = result.Count;
  if (timing) lastSearch.Times = result.Times;  // a normal reply brings only time stamp 5
  return result;
}

bool TAppServerInterface::SaveClassData(const Variant& classDesc, const Variant& delta,
                                        std::string_view text) {
  auto icomm = GetIcommIntf();
  Variant reply = icomm->Call(
      rcSaveClassData, {GetCurLoginID(), ZipPacketPerSwitch(classDesc), ZipPacketPerSwitch(delta), text});
  // Only an integer reply of exactly 1 gives true; any other number gives false, and a text
  // raises.
  return RaiseTextReply(reply).ToInt32() == 1;
}

bool TAppServerInterface::SaveMasterDetailData(const Variant& classDescs, const Variant& deltas,
                                               std::string_view text) {
  if (!classDescs.IsArray() || !deltas.IsArray())
    throw Error("SaveMasterDetailData needs arrays of class descriptions and deltas");
  const VariantArray& descs = classDescs.AsArray();
  const VariantArray& changes = deltas.AsArray();
  // The bounds of the descriptions govern both arrays; a delta array that does not cover them is refused
  // rather than read past its end.
  if (changes.low > descs.low || changes.High() < descs.High())
    throw Error("SaveMasterDetailData: the delta array does not cover the bounds of the class descriptions");
  std::vector<Variant> outDescs, outDeltas;
  // Both outgoing arrays keep the descriptions' lower bound, so the server sees matching indices.
  for (std::int32_t i = descs.low; i <= descs.High(); ++i) {
    // Elements that are not packets (such as the head text of a master-detail save) travel unchanged.
    outDescs.push_back(ZipPacketPerSwitch(descs.At(i)));
    outDeltas.push_back(ZipPacketPerSwitch(changes.At(i)));
  }
  auto icomm = GetIcommIntf();
  Variant reply =
      icomm->Call(rcSaveMasterDetailData, {GetCurLoginID(), Variant::Array(std::move(outDescs), descs.low),
                                           Variant::Array(std::move(outDeltas), descs.low), text});
  return RaiseTextReply(reply).ToInt32() == 1;
}

void TAppServerInterface::GetSessionValue(std::string_view name, std::string& value) {
  // Answered from the session without a remote call.
  ResolveSessionValue(name, value);
}

void TAppServerInterface::WriteSysLog(std::string_view loginId, std::string_view source,
                                      std::string_view message) {
  // The server's status is discarded.
  WriteSysLogCall(loginId, source, message);
}

namespace {
// The interfaces of the loaded modules, newest current: unloading one module leaves the others served.
CurrentOwner<IAppServerIntf>& LiveInterfaces() {
  static CurrentOwner<IAppServerIntf> live;  // trivially destructible slots: usable while the process exits
  return live;
}
}  // namespace

// A second Init on the same unit does nothing. After registering, AppServerIntf is set to whatever
// the owner reports as current rather than to this instance directly.
void ServerAccessUnit::Init() {
  if (instance_) return;
  instance_ = std::make_unique<TAppServerInterface>();
  LiveInterfaces().Register(instance_.get());
  AppServerIntf = LiveInterfaces().Current();
}

void ServerAccessUnit::Done() {
  if (!instance_) return;
  // Unregistering and republishing come before the reset, so AppServerIntf never refers to the
  // freed instance; it falls back to another module's interface or null.
  LiveInterfaces().Unregister(instance_.get());
  AppServerIntf = LiveInterfaces().Current();
  instance_.reset();
}

// ---- Direct calls ----

std::int32_t ExecSQL(std::string_view sql) {
  std::vector<std::int64_t> affected;
  return ExecSQL(sql, affected);
}

std::int32_t ExecSQL(std::string_view sql, std::vector<std::int64_t>& affected) {
  affected.clear();
  // The status goes by reference and the server writes it back; the call's own result is the
  // per-statement row counts. The SQL text is enciphered before it is sent.
  Variant status(std::int32_t{0});
  auto icomm = GetIcommIntf();
  const Variant counts = icomm->Call(rcExecSQL, {ByRef(status), GetCurLoginID(), UString().EncryptText(sql)});
  const std::int32_t result = status.ToInt32();
  // A server that does not tell the counts leaves them empty.
  if (result == 1 && counts.IsArray())
    for (const Variant& n : counts.AsArray().items) affected.push_back(n.ToInt64());
  return result;
}

void GetPropValue(std::string_view propName, std::int32_t classId, std::string_view keyPropName,
                  std::string_view keyValue, Variant& value) {
  // The server writes a status here too, but the caller never receives it; only `value` comes
  // back.
  Variant status(std::int32_t{0});
  auto icomm = GetIcommIntf();
  icomm->Call(rcGetPropValue,
              {ByRef(status), GetCurLoginID(), propName, classId, keyPropName, keyValue, ByRef(value)});
}

std::int32_t QueryData(std::string_view label, std::string_view sql, Variant& data) {
  // The label goes by reference, so it needs its own variant; whatever the server writes into it
  // is not passed back to the caller.
  Variant labelArg(label);
  auto icomm = GetIcommIntf();
  return icomm->Call(rcQueryData, {GetCurLoginID(), ByRef(labelArg), sql, ByRef(data), false}).ToInt32();
}

std::int32_t GetWflStatus(std::string_view funCode, std::int32_t classId, Variant& keyFields, Variant& data,
                          Variant& text) {
  // The short form empties the key fields and sends the condition "1=1", which holds for every
  // row.
  keyFields = Variant("");
  return GetWflStatus(funCode, classId, keyFields, "1=1", data, text);
}

std::int32_t GetWflStatus(std::string_view funCode, std::int32_t classId, Variant& keyFields,
                          std::string_view condition, Variant& data, Variant& text) {
  // This call starts with the numeric user id, not the login id; GetCurUserID raises before any
  // remote call when the session's "UserId" is not a number.
  std::string userId = IntToStr(GetCurUserID());
  auto icomm = GetIcommIntf();
  return icomm
      ->Call(rcGetWflStatus, {userId, ByRef(keyFields), GetCurOrgCode(), funCode, "", classId, "0", condition,
                              ByRef(data), ByRef(text)})
      .ToInt32();
}

std::int32_t WriteOprLog(std::string_view source, std::string_view message) {
  auto icomm = GetIcommIntf();
  return icomm->Call(rcWriteOprLog, {GetCurLoginID(), source, message}).ToInt32();
}

std::int32_t WriteSysLogCall(std::string_view loginId, std::string_view source, std::string_view message) {
  auto icomm = GetIcommIntf();
  // The login id comes from the caller, not from the session.
  return icomm->Call(rcWriteSysLog, {loginId, source, message}).ToInt32();
}

std::int32_t SetPrintTimes(std::int32_t classId, std::string_view condition, std::string& errorText) {
  Variant error("");
  // Print date and count go by reference, so the server may write values back into them; only the
  // error text and the result reach the caller.
  Variant printDate = Variant::Date(Now());
  Variant printCount(std::int32_t{1});
  auto icomm = GetIcommIntf();
  std::int32_t result =
      icomm
          ->Call(rcSetPrintTimes, {GetCurLoginID(), ByRef(error), classId, "PrnDate", "PrnTimes",
                                   ByRef(printDate), ByRef(printCount), condition})
          .ToInt32();
  errorText = error.ToString();
  return result;
}

std::int32_t QueryTableData(std::string_view table, std::string_view fields, std::string_view condition,
                            std::string& errorText, Variant& data) {
  // The outputs are emptied before anything can raise, so on failure the caller never sees an
  // earlier query's data.
  errorText.clear();
  data = Variant();
  const TUString& text = UString();
  Variant error("");
  Variant out;
  // All four texts, including the login id, are enciphered before they are sent.
  std::string login = text.EncryptText(GetCurLoginID());
  std::string tableHex = text.EncryptText(table);
  std::string fieldsHex = text.EncryptText(fields);
  std::string conditionHex = text.EncryptText(condition);
  auto general = GetIGeneralIntf();
  std::int32_t result =
      general->Call(rcQueryTable, {ByRef(error), login, tableHex, fieldsHex, conditionHex, ByRef(out)})
          .ToInt32();
  errorText = error.ToString();
  // The table query always travels compressed, whatever the switch says.
  data = out.IsBytes() ? DecompressPacket(out) : out;
  return result;
}

std::int32_t QueryTableRow(std::string_view table, std::string_view fields, std::string_view condition,
                           Variant& values) {
  values = Variant();
  std::string errorText;
  Variant data;
  std::int32_t result = QueryTableData(table, fields, condition, errorText, data);
  if (result < 0) throw Error("发生错误:" + errorText);
  if (result > 0) {
    // Only the first row is read. A positive result with no rows still yields one empty text per
    // field, in an array with lower bound 0.
    PacketReader rows(data);
    std::vector<Variant> texts;
    for (std::size_t f = 0; f < rows.Fields().size(); ++f)
      texts.emplace_back(rows.RowCount() > 0 ? rows.Value(0, f).ToString() : std::string());
    values = Variant::Array(std::move(texts), 0);
  }
  return result;
}

}  // namespace sw
