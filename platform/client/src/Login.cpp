#include "sw/client/Login.h"

#include "sw/core/Error.h"
#include "sw/formats/CallNumbers.h"

namespace sw::client {

void RaiseIfText(const Variant& reply) {
  if (reply.IsText()) throw Error(reply.AsText());
}

LoginReply ReadLoginReply(const Variant& reply) {
  RaiseIfText(reply);
  if (!reply.IsArray() || reply.AsArray().items.size() < 5)
    throw Error("the server's login reply is not the five values of a login");
  const auto& items = reply.AsArray().items;
  return LoginReply{items[0].ToString(), items[1].ToString(), items[2].ToString(), items[3].ToString(),
                    items[4].ToString()};
}

LoginReply Login(DispatchObject& icomm, const std::string& user, const std::string& password,
                 const std::string& position) {
  return ReadLoginReply(icomm.Call(kCallLogin, {user, password, position}));
}

bool Logout(DispatchObject& icomm, const std::string& loginId) {
  const Variant reply = icomm.Call(kCallLogout, {loginId});
  RaiseIfText(reply);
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
