#pragma once
// The host's session values as the module reads them: one host call per use, nothing cached, so a value the
// host changes during the session is seen at the next use.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "sw/session/Export.h"

namespace sw {

// "AppServerPort" as an integer; 0 when it is missing or not a number.
SW_SESSION_EXPORT int GetAppServerPort();
SW_SESSION_EXPORT std::string GetAppServerIp();
SW_SESSION_EXPORT std::string GetCurLoginID();
SW_SESSION_EXPORT std::string GetCurOrgCode();
SW_SESSION_EXPORT std::string GetCurOrgName();
SW_SESSION_EXPORT std::string GetCurInOrgCode();
SW_SESSION_EXPORT std::string GetCurDepCode();
SW_SESSION_EXPORT std::string GetCurDepName();
SW_SESSION_EXPORT std::string GetCurUserCode();
SW_SESSION_EXPORT std::string GetCurUserName();
// "UserId" as a 64-bit integer; raises sw::Error when it is not a number.
SW_SESSION_EXPORT std::int64_t GetCurUserID();
SW_SESSION_EXPORT std::string GetCurNkOrgCode();
SW_SESSION_EXPORT std::string GetCurNkOrgName();
SW_SESSION_EXPORT std::string GetCurDutyCode();
SW_SESSION_EXPORT std::string GetCurOrgType();
SW_SESSION_EXPORT std::string GetCurCkCode();
SW_SESSION_EXPORT std::string GetCurCkName();
// The host main window's handle as decimal text; empty when the host has no window to notify.
SW_SESSION_EXPORT std::string GetMainHandle();

// The current value of a symbolic session name ("CurOrgCode" ... "CurLoginID", "DataBaseType"), matched
// exactly. Returns false and leaves `value` untouched for any other name.
SW_SESSION_EXPORT bool ResolveSessionValue(std::string_view name, std::string& value);
// The symbolic names in the order they are tried.
SW_SESSION_EXPORT std::vector<std::string_view> SymbolicSessionNames();

}  // namespace sw
