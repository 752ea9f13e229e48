#pragma once
// The address of an application server as tools and tests name it: "HOST:PORT".
#include <string>
#include <string_view>

#include "sw/client/Export.h"

namespace sw::client {

// The address the tools use when none is given.
inline constexpr const char* kDefaultServer = "127.0.0.1:7411";

struct SW_CLIENT_EXPORT HostPort {
  std::string host;
  int port = 0;
};

// "HOST:PORT" (surrounding blanks ignored; a missing host means 127.0.0.1). Raises sw::Error on a text
// without a colon or with a port outside 1..65535.
SW_CLIENT_EXPORT HostPort ParseHostPort(std::string_view text);

}  // namespace sw::client
