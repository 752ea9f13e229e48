#pragma once
// Operation-log and system-log entries on the application server. When the server does not take an entry
// (a negative answer, or no answer at all), it goes to the local network error log (NkNetErr.Log) instead;
// neither path ever reaches the user.
#include <string_view>
#include "sw/grid/Export.h"

namespace sw {

// WriteOprLog with the session's login id; the local entry names the location "记录操作日志".
SW_GRID_EXPORT void WriteOperationLog(std::string_view source, std::string_view text);
// WriteSysLog with the session's login id; the local entry names the source as its location.
SW_GRID_EXPORT void WriteSystemLog(std::string_view source, std::string_view text);

}  // namespace sw
