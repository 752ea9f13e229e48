#include "sw/client/ServerAddress.h"

#include "sw/core/Error.h"
#include "sw/core/Text.h"

namespace sw::client {

HostPort ParseHostPort(std::string_view text) {
  const std::string t = Trim(text);
  const auto colon = t.rfind(':');
  if (colon == std::string::npos) throw Error("server address \"" + t + "\" is not HOST:PORT");
  HostPort hp;
  hp.host = colon == 0 ? "127.0.0.1" : t.substr(0, colon);
  const auto port = TryStrToInt64(t.substr(colon + 1));
  if (!port || *port < 1 || *port > 65535) throw Error("server address \"" + t + "\" has no valid port");
  hp.port = static_cast<int>(*port);
  return hp;
}

}  // namespace sw::client
