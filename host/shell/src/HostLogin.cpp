/*
 * Logs the host in from the session values. It reads the server address, port and user, connects
 * to Icomm, keeps that connection for the modules, calls the server's login and publishes the
 * reply's values.
 */
#include "HostLogin.h"

#include "LoginValues.h"
#include "sw/client/Login.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/hostvars/HostVars.h"
#include "sw/srvlink/SrvLink.h"

namespace sw::host {

std::string HostLogin() {
  const std::string address = Trim(GetStringByName("AppServerIp"));
  const std::string user = Trim(GetStringByName("UserCode"));
  if (address.empty() || user.empty()) return {};
  // The port must parse and lie in 1..65535; a blank port, "0" or "70000" raises sw::Error before
  // any connection is tried.
  const auto port = TryStrToInt64(Trim(GetStringByName("AppServerPort")));
  if (!port || *port <= 0 || *port > 65535)
    throw Error("会话中的应用服务器端口 \"" + GetStringByName("AppServerPort") + "\" 无效");
  auto icomm = GetServerInterface(address, static_cast<int>(*port), UGetServerGUID("Icomm"));
  // The connection is kept before the login call, so it stays held even when the login is then
  // refused.
  SetIcomm(icomm);
  const client::LoginReply reply =
      client::Login(*icomm, user, GetStringByName("Password"), GetStringByName("LoginPosition"));
  PublishLoginValues(reply);
  return reply.loginId;
}

}  // namespace sw::host
