// A stand-in for the gridkit and printdesk add-ons in tests: every gridkit function except DbToRtf, and
// CreateReport (a report manager that traces its operations). The library is loaded afresh for every call, so
// it keeps no state; the test steers it through the environment:
//   SW_STUB_REPLY  the out-text of xtShowLocate and xtShowFilter (none when unset);
//   SW_STUB_FAIL   "1": every function fails;
//   SW_STUB_TRACE  a file to which each call appends a line: the function's name and its text arguments.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "sw/grid/GridKitApi.h"
#include "sw/grid/PrintDeskApi.h"
#include "sw/testing/StubReportManager.h"

namespace {

void Trace(const std::string& line) {
  if (const char* file = std::getenv("SW_STUB_TRACE")) std::ofstream(file, std::ios::app) << line << "\n";
}

int Result() {
  const char* fail = std::getenv("SW_STUB_FAIL");
  return fail != nullptr && std::strcmp(fail, "1") == 0 ? kGridKitFailed : kGridKitOk;
}

int Ask(const char* name, GridKitTextSink sink, void* context) {
  Trace(name);
  if (Result() != kGridKitOk) return kGridKitFailed;
  if (const char* reply = std::getenv("SW_STUB_REPLY")) sink(context, reply, std::strlen(reply));
  return kGridKitOk;
}

int Layout(const char* name, const char* key, const char* user) {
  Trace(std::string(name) + " " + (key ? key : "") + " " + (user ? user : ""));
  return Result();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int xtShowLocate(sw::TApplication*, sw::TDBGridEh*,
                                                        GridKitTextSink sink, void* context) {
  return Ask("xtShowLocate", sink, context);
}
__attribute__((visibility("default"))) int xtShowFilter(sw::TApplication*, sw::TDBGridEh*,
                                                        GridKitTextSink sink, void* context) {
  return Ask("xtShowFilter", sink, context);
}
__attribute__((visibility("default"))) int xtShowColumn(sw::TApplication*, sw::TDBGridEh*, const char* key,
                                                        const char* user) {
  return Layout("xtShowColumn", key, user);
}
__attribute__((visibility("default"))) int SaveCurrentColumns(sw::TDBGridEh*, const char* key,
                                                              const char* user) {
  return Layout("SaveCurrentColumns", key, user);
}
__attribute__((visibility("default"))) int LoadCurrentColumns(sw::TDBGridEh*, const char* key,
                                                              const char* user) {
  return Layout("LoadCurrentColumns", key, user);
}
__attribute__((visibility("default"))) int DbToCSV(sw::TApplication*, sw::TDBGridEh*, const char* file) {
  Trace(std::string("DbToCSV ") + file);
  return Result();
}
__attribute__((visibility("default"))) int DbToExcel(sw::TApplication*, sw::TDBGridEh*, const char* file) {
  Trace(std::string("DbToExcel ") + file);
  return Result();
}
__attribute__((visibility("default"))) int DbToTxt(sw::TApplication*, sw::TDBGridEh*, const char* file) {
  Trace(std::string("DbToTxt ") + file);
  return Result();
}
__attribute__((visibility("default"))) int DbToHtml(sw::TApplication*, sw::TDBGridEh*, const char* file) {
  Trace(std::string("DbToHtml ") + file);
  return Result();
}
__attribute__((visibility("default"))) void SetOldApplication() {
  Trace("SetOldApplication");
}
__attribute__((visibility("default"))) void CreateReport(sw::TReportManagerRef* report, sw::TApplication*) {
  Trace("CreateReport");
  *report = std::make_shared<sw::testing::StubReportManager>(Trace);
}
}
