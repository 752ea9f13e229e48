/*
 * Turns the icomm object's login reply into a LoginReply and sends logouts. Any reply that is text
 * is taken as the server's message and raised as sw::Error before its shape is checked.
 */
#include "sw/client/Login.h"

#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/formats/CallNumbers.h"

namespace sw::client {

void RaiseIfText(const Variant& reply) {
  if (reply.IsText()) throw Error(reply.AsText());
}

LoginReply ReadLoginReply(const Variant& reply) {
  RaiseIfText(reply);
  const char* unreadable = "应用服务器的登录回答无法识别";
  // At least five items are required, but only items 0 and 1 are checked for content; items 5 to 7
  // may be missing and then read as empty.
  if (!reply.IsArray() || reply.AsArray().items.size() < 5) throw Error(unreadable);
  const auto& items = reply.AsArray().items;
  auto text = [&](std::size_t i) {
    return i < items.size() && !items[i].IsBlank() ? items[i].ToString() : std::string();
  };
  LoginReply r;
  r.loginId = text(0);
  // The user id must parse as an integer and is stored as IntToStr renders it, so " 42 " becomes
  // "42" and "$1F" becomes "31".
  const auto userId = TryStrToInt64(Trim(text(1)));
  if (r.loginId.empty() || !userId) throw Error(unreadable);
  r.userId = IntToStr(*userId);
  r.userCode = text(2);
  r.userName = text(3);
  r.orgCode = text(4);
  r.orgName = text(5);
  r.orgType = text(6);
  r.sessionNumber = text(7);
  return r;
}

LoginReply Login(DispatchObject& icomm, const std::string& user, const std::string& password,
                 const std::string& position) {
  return ReadLoginReply(icomm.Call(kCallLogin, {user, password, position}));
}

bool Logout(DispatchObject& icomm, const std::string& loginId) {
  const Variant reply = icomm.Call(kCallLogout, {loginId});
  RaiseIfText(reply);
  // True only for a reply that converts to 1; an empty or null reply gives false.
  return !reply.IsBlank() && reply.ToInt32() == 1;
}

void LogoutQuietly(DispatchObject& icomm, const std::string& loginId) noexcept {
  try {
    icomm.Call(kCallLogout, {loginId});
  } catch (...) {
    // Leaving anyway.
  }
}

}  // namespace sw::client
