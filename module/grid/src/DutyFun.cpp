/*
 * Looks up a duty's operate type for a function in tSysDutyFun. The result is "0" when no row
 * matches or the answer is not a non-empty array.
 */
#include "sw/grid/DutyFun.h"

#include "sw/core/Text.h"
#include "sw/core/Variant.h"
#include "sw/server/sysPstInterface.h"

namespace sw {

void GetFunOperateType(const std::string& funCode, const std::string& dutyCode, std::string& type) {
  type = "0";
  const std::string condition = "FunCode=" + QuotedStr(funCode) + " and DutyCode=" + QuotedStr(dutyCode);
  Variant values;
  if (QueryTableRow("tSysDutyFun", "FunType", condition, values) > 0 && values.IsArray() &&
      !values.AsArray().items.empty())
    type = values.AsArray().items.front().ToString();
}

}  // namespace sw
