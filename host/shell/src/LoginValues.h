#pragma once
// The session values the host publishes for the modules from its login (host call 9001, docs/protocol.md
// "Host calls"); the reply itself is read by the client library (sw/client/Login.h).
#include "sw/client/Login.h"

namespace sw::host {

// Publishes the reply as the session values the module reads: "LoginId", "UserId" (decimal), "UserCode",
// "UserName", "OrgCode", "OrgName" and "OrgType". Values the reply does not carry (department, duty,
// warehouse, ...) keep what the session file gave them.
void PublishLoginValues(const client::LoginReply& reply);

}  // namespace sw::host
