#pragma once
// The operation type of a function for a duty, from the server's table tSysDutyFun.
#include <string>
#include "sw/grid/Export.h"

namespace sw {

// `type` := the FunType of the row for the function and duty, or "0" when there is none. A server error
// passes to the caller (`type` is then "0").
SW_GRID_EXPORT void GetFunOperateType(const std::string& funCode, const std::string& dutyCode,
                                      std::string& type);

}  // namespace sw
