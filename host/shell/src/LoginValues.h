#pragma once
// What the host keeps of its login: the server's login reply (host call 9001, docs/protocol.md "Host calls")
// read into its parts, and the session values the host publishes from it for the modules.
#include <cstdint>
#include <string>

#include "sw/core/Variant.h"

namespace sw::host {

struct TLoginReply {
  std::string LoginId;
  std::int64_t UserId = 0;
  std::string UserCode;
  std::string UserName;
  std::string OrgCode;
  std::string OrgName;  // empty from a server that sends only the first five values
  std::string OrgType;
};

// Reads a login reply: a variant array of at least five values (login id, user id, user code, user name,
// organisation code), then the organisation's name and type when the server sends them. A text reply is the
// server's refusal and raises sw::Error with that text; any other shape raises
// "应用服务器的登录回答无法识别".
TLoginReply ReadLoginReply(const Variant& reply);

// Publishes the reply as the session values the module reads: "LoginId", "UserId" (decimal), "UserCode",
// "UserName", "OrgCode", "OrgName" and "OrgType". Values the reply does not carry (department, duty,
// warehouse, ...) keep what the session file gave them.
void PublishLoginValues(const TLoginReply& reply);

}  // namespace sw::host
