/*
 * Copies the login reply's seven values into session values under fixed names, where the modules
 * read them; other session values are left as they were.
 */
#include "LoginValues.h"

#include "sw/hostvars/HostVars.h"

namespace sw::host {

void PublishLoginValues(const client::LoginReply& reply) {
  SetStringByName("LoginId", reply.loginId);
  SetStringByName("UserId", reply.userId);
  SetStringByName("UserCode", reply.userCode);
  SetStringByName("UserName", reply.userName);
  SetStringByName("OrgCode", reply.orgCode);
  SetStringByName("OrgName", reply.orgName);
  SetStringByName("OrgType", reply.orgType);
}

}  // namespace sw::host
