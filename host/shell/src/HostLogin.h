#pragma once
// The host's login: when the session names an application server ("AppServerIp", "AppServerPort") and a user
// ("UserCode", with "Password" and the optional "LoginPosition"), the host connects to the server object
// Icomm through srvlink, holds that connection in hostvars for every module, calls the server's login (host
// call 9001 of docs/protocol.md, "Host calls") and publishes the session values of the reply (LoginValues.h):
// the login id, the user's id, code and name and the organisation, so that the module's rights and
// session-dependent texts work for the logged-in user.
#include <string>

namespace sw::host {

// Returns the login id, or "" when the session names no server or no user (nothing is done then). A refused
// login raises sw::Error with the server's text.
std::string HostLogin();

}  // namespace sw::host
