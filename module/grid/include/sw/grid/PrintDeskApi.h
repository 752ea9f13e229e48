#pragma once
// The function of the printdesk add-on (libprintdesk.so) that the module resolves by name: CreateReport
// fills in a reference-counted report manager. The manager's operations are declared with the printing
// forms that use them.
#include <memory>

namespace sw {
class TApplication;

// The header stands alone (the add-on links no module library); the interface's type information is public
// so that the module and the add-on agree on it.
class __attribute__((visibility("default"))) IReportManager {
 public:
  virtual ~IReportManager() = default;
};
using TReportManagerRef = std::shared_ptr<IReportManager>;
}  // namespace sw

inline constexpr const char* kPrintDeskLibrary = "libprintdesk.so";
inline constexpr const char* kCreateReport = "CreateReport";

extern "C" {
// Fills in `report` (left as it was when the add-on cannot make one).
using TCreateReport = void (*)(sw::TReportManagerRef* report, sw::TApplication* app);
}
