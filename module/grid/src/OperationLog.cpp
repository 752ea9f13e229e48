#include "sw/grid/OperationLog.h"

#include <cstdint>
#include <functional>

#include "sw/common/CommonUnits.h"
#include "sw/server/sysPstInterface.h"
#include "sw/session/SessionValues.h"

namespace sw {

namespace {

// Runs the server call; a negative result or an error falls back to the local log.
void WriteOrFallBack(const std::function<std::int32_t()>& serverCall, std::string_view location,
                     std::string_view text) {
  std::int32_t result = -1;
  try {
    result = serverCall();
  } catch (...) {
    // A server that cannot be reached is a log that was not taken.
  }
  if (result >= 0) return;
  try {
    UApp().WriteNetErrLog(GetCurUserCode(), location, text);
  } catch (...) {
    // Logging must never fail its caller.
  }
}

}  // namespace

void WriteOperationLog(std::string_view source, std::string_view text) {
  WriteOrFallBack([&] { return WriteOprLog(source, text); }, "记录操作日志", text);
}

void WriteSystemLog(std::string_view source, std::string_view text) {
  WriteOrFallBack([&] { return WriteSysLogCall(GetCurLoginID(), source, text); }, source, text);
}

}  // namespace sw
