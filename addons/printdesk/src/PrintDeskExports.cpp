// The exported function of libprintdesk.so (C linkage, the signature of sw/grid/PrintDeskApi.h).
#include <memory>

#include "PrintDeskManager.h"
#include "sw/grid/PrintDeskApi.h"

extern "C" __attribute__((visibility("default"))) void CreateReport(sw::TReportManagerRef* report,
                                                                    sw::TApplication* /*app*/) {
  if (report == nullptr) return;
  try {
    *report = std::make_shared<sw::printdesk::PrintDeskManager>();
  } catch (...) {
    // Out of memory: the reference stays as it was.
  }
}

static_assert(std::is_same_v<decltype(&CreateReport), TCreateReport>);
