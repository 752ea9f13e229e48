#include "LoginValues.h"

#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/hostvars/HostVars.h"

namespace sw::host {

TLoginReply ReadLoginReply(const Variant& reply) {
  if (reply.IsText()) throw Error(reply.AsText());
  const char* unreadable = "应用服务器的登录回答无法识别";
  if (!reply.IsArray() || reply.AsArray().items.size() < 5) throw Error(unreadable);
  const auto& v = reply.AsArray().items;
  auto text = [&](std::size_t i) {
    return i < v.size() && !v[i].IsBlank() ? v[i].ToString() : std::string();
  };
  TLoginReply r;
  r.LoginId = text(0);
  const auto userId = TryStrToInt64(Trim(text(1)));
  if (r.LoginId.empty() || !userId) throw Error(unreadable);
  r.UserId = *userId;
  r.UserCode = text(2);
  r.UserName = text(3);
  r.OrgCode = text(4);
  r.OrgName = text(5);
  r.OrgType = text(6);
  return r;
}

void PublishLoginValues(const TLoginReply& reply) {
  SetStringByName("LoginId", reply.LoginId);
  SetStringByName("UserId", IntToStr(reply.UserId));
  SetStringByName("UserCode", reply.UserCode);
  SetStringByName("UserName", reply.UserName);
  SetStringByName("OrgCode", reply.OrgCode);
  SetStringByName("OrgName", reply.OrgName);
  SetStringByName("OrgType", reply.OrgType);
}

}  // namespace sw::host
