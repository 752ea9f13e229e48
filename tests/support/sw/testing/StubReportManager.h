/*
 * Handles are numbered from 1 in the order LoadReport and LoadReportFile are called, and every
 * other operation succeeds exactly when its handle lies between 1 and the last handle issued.
 * ReleaseReport does not retire a handle, so a released handle keeps working. With no trace
 * callback the calls are silent.
 */
#pragma once
// A report manager that prints nothing: it hands out handles and tells each call to a trace callback as a
// line "<operation> <handle>[ <texts>]". Tests of the printing forms and of the add-on loader use it in place
// of the printdesk engine.
#include <functional>
#include <string>

#include "sw/grid/PrintDeskApi.h"

namespace sw::testing {

class StubReportManager : public IReportManager {
 public:
  explicit StubReportManager(std::function<void(const std::string&)> trace = {}) : trace_(std::move(trace)) {}

  std::int32_t LoadReport(TClientDataSet&) override { return Open("LoadReport"); }
  std::int32_t LoadReportFile(const std::string& file) override { return Open("LoadReportFile " + file); }
  bool ReleaseReport(std::int32_t h) override { return Call("ReleaseReport", h); }
  bool AddTable(std::int32_t h, TClientDataSet&) override { return Call("AddTable", h); }
  bool ClearTables(std::int32_t h) override { return Call("ClearTables", h); }
  bool AddLinkedTable(std::int32_t h, TClientDataSet&) override { return Call("AddLinkedTable", h); }
  bool SetReportVariable(std::int32_t h, const std::string& name, const std::string& value) override {
    return Call("SetReportVariable", h, " " + name + "=" + value);
  }
  bool PreviewReport(std::int32_t h) override { return Call("PreviewReport", h); }
  bool PrintReport(std::int32_t h, std::int32_t copies) override {
    return Call("PrintReport", h, " " + std::to_string(copies));
  }
  bool PrintReportTo(std::int32_t h, const std::string& printer, std::int32_t dialog,
                     std::int32_t copies) override {
    return Call("PrintReportTo", h,
                " " + printer + " " + std::to_string(dialog) + " " + std::to_string(copies));
  }
  bool DesignReport(std::int32_t h) override { return Call("DesignReport", h); }
  // Reports one page for a known handle and -1 for any other.
  std::int32_t ReportPageCount(std::int32_t h) override { return Call("ReportPageCount", h) ? 1 : -1; }
  bool ExportReport(std::int32_t h, const std::string& format, const std::string& file) override {
    return Call("ExportReport", h, " " + format + " " + file);
  }

 private:
  std::int32_t Open(const std::string& line) {
    Tell(line);
    // Two loads return 1 and then 2; PrintReport(2, 3) then traces "PrintReport 2 3" and returns
    // true, while handle 0 or 5 returns false.
    return ++last_;
  }
  bool Call(const std::string& op, std::int32_t h, const std::string& rest = "") {
    Tell(op + " " + std::to_string(h) + rest);
    return h > 0 && h <= last_;
  }
  void Tell(const std::string& line) {
    if (trace_) trace_(line);
  }

  std::function<void(const std::string&)> trace_;
  std::int32_t last_ = 0;
};

}  // namespace sw::testing
