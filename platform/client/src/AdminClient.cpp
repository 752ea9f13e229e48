/*
 * Wraps one logged-in session on an application server. The constructor opens two remote objects
 * on the same host and port, logs in through the icomm one and keeps the login id. Each call
 * passes that login id and raises the server's text reply as sw::Error before unpacking anything.
 * The destructor logs out without raising.
 */
#include "sw/client/AdminClient.h"

#include "sw/client/Login.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dispatch/ServerObjects.h"
#include "sw/formats/CallNumbers.h"
#include "sw/formats/ClassDescStream.h"
#include "sw/formats/PacketZip.h"
#include "sw/formats/UDesCrypt.h"

namespace sw::client {

AdminClient::AdminClient(const HostPort& server, const std::string& user, const std::string& password,
                         const std::string& position, const RemoteOptions& transport)
    : icomm_(std::make_unique<RemoteObject>(server.host, server.port, std::string(kIcommObject), transport)),
      igeneral_(
          std::make_unique<RemoteObject>(server.host, server.port, std::string(kIGeneralObject), transport)) {
  // Login raises on a refused or unreadable reply, so a constructed object always holds a
  // non-empty login id; when it raises, the destructor does not run and no logout is sent.
  loginId_ = Login(*icomm_, user, password, position).loginId;
}

AdminClient::~AdminClient() {
  // A destructor must not throw, so a failed logout is ignored here.
  LogoutQuietly(*icomm_, loginId_);
}

Variant AdminClient::ClassDesc(std::int32_t classId) {
  const Variant reply = icomm_->Call(rcGetClassDesc, {loginId_, classId, std::int32_t{lt_PRC}});
  RaiseIfText(reply);
  return DecompressPacket(reply);
}

Variant AdminClient::Search(std::int32_t classId, const std::string& where, std::int64_t& total) {
  TSysClassDescRec header;
  header.LanguageType = lt_PRC;
  header.ClassID = classId;
  const Variant desc = CompressPacket(ClassDescToVariant(header, {}, false));
  const Variant reply = icomm_->Call(rcSearchClassData, {"@" + loginId_, desc, "", "", where});
  RaiseIfText(reply);
  // The reply must be an array whose item 0 holds the packed rows and item 1 the total count,
  // which goes out through `total`.
  if (!reply.IsArray() || reply.AsArray().items.size() < 2)
    throw Error("the server answered the search oddly");
  total = reply.AsArray().items[1].ToInt64();
  return DecompressPacket(reply.AsArray().items[0]);
}

std::int32_t AdminClient::ExecSql(const std::string& sql) {
  Variant status(std::int32_t{0});
  // The result code comes back through the ByRef argument, and the call's own reply is not read. A
  // status left empty or null reads as 0.
  icomm_->Call(rcExecSQL, {ByRef(status), loginId_, EncryptText(sql)});
  return status.IsBlank() ? 0 : status.ToInt32();
}

}  // namespace sw::client
