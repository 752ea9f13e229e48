#pragma once
// The outward face of libstaffwatch.so as the host sees it: five form factories exported by name with C
// linkage. Each takes the host's application object and a close callback and returns the new form (a main
// window of Qt, the module's own form class behind it), not yet shown. The host sets
// FunCode and Tag on the returned form (properties "FunCode" and "Tag", or SetFunCode/SetTag) before showing
// it. ELF has no export ordinals; the ordinals the module publishes are kept here for the host's menu order.
#include <QMainWindow>
#include <array>
#include <cstdint>

#include "sw/ui/Export.h"

namespace sw {

class TApplication;

// The host's close notification: called with the closing form's Tag.
using TCloseCallback = void (*)(std::int32_t tag);

using TFormFactory = QMainWindow* (*)(TApplication* app, TCloseCallback callback);

struct SW_UI_EXPORT TFactoryExport {
  int Ordinal;
  const char* Name;     // exported symbol
  const char* Form;     // class of the created form
  const char* Caption;  // caption of the form
};

inline constexpr std::array<TFactoryExport, 5> kFactoryExports{{
    {1, "CreatefrmQryDelUser", "TfrmQryDelUser", "已删除用户查询"},
    {2, "CreatefrmQryDelEmp", "TfrmQryDelEmp", "已删除员工查询"},
    {3, "CreatefrmUserInfo", "TfrmUserInfo", "用户信息查询"},
    {4, "CreatefrmLogQuery", "TfrmLogQuery", "用户操作分析"},
    {5, "CreatefrmQryMoni", "TfrmQueryMoni", "监控用户"},
}};

}  // namespace sw
