#pragma once
// The client's side of the application server's login: the host calls Login and Logout on Icomm, how their
// replies are read, and the rule every caller applies to a reply: a text in place of a result is the
// server's error message.
#include <string>

#include "sw/client/Export.h"
#include "sw/core/Variant.h"
#include "sw/dispatch/DispatchObject.h"

namespace sw::client {

// A reply that is a text raises sw::Error with exactly that text; any other reply passes.
SW_CLIENT_EXPORT void RaiseIfText(const Variant& reply);

// What the server answers to a login: the login id (the session token) every later call carries, and the
// user's values.
struct SW_CLIENT_EXPORT LoginReply {
  std::string loginId;
  std::string userId;  // decimal
  std::string userCode;
  std::string userName;
  std::string orgCode;
  std::string orgName;  // empty from a server that sends only the first five values
  std::string orgType;
  std::string sessionNumber;  // decimal; empty from a server that does not send it
};

// Reads the answer of Login: an array of at least login id, user id, user code, user name and organisation
// code, then the organisation's name and type and the session number when the server sends them
// (docs/protocol.md, "Host calls"). A text reply raises sw::Error with the server's text; any other shape, an
// empty login id or a user id that is not an integer raises "应用服务器的登录回答无法识别".
SW_CLIENT_EXPORT LoginReply ReadLoginReply(const Variant& reply);

// Logs in on Icomm (position: the login position; empty lets the server use the client's address).
SW_CLIENT_EXPORT LoginReply Login(DispatchObject& icomm, const std::string& user, const std::string& password,
                                  const std::string& position = "");

// Ends a login; true when the server knew it. Errors of the call raise sw::Error.
SW_CLIENT_EXPORT bool Logout(DispatchObject& icomm, const std::string& loginId);
// The same for the way out of a session: any failure is ignored, as the server drops idle logins itself.
SW_CLIENT_EXPORT void LogoutQuietly(DispatchObject& icomm, const std::string& loginId) noexcept;

}  // namespace sw::client
