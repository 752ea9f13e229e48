#pragma once
// The report manager of the add-on: the reports loaded by handle, each with its layout, its format row and
// its tables, and the operations of sw/grid/PrintDeskApi.h on them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ReportDocument.h"
#include "ReportLayout.h"
#include "sw/dataset/ClientDataSet.h"
#include "sw/grid/PrintDeskApi.h"

namespace sw::printdesk {

// The field of a print-format row that keeps its layout, and the fields the header reads.
inline constexpr const char* kLayoutField = "Layout";

struct LoadedReport {
  ReportLayout layout;
  std::string layoutError;  // why the stored layout could not be read (the report is not printed then)
  TClientDataSet* format = nullptr;
  TBookmark formatRow;
  std::vector<ReportTable> tables;
  std::map<std::string, std::string> variables;  // FunName, Format, ...
};

class PrintDeskManager : public IReportManager {
 public:
  std::int32_t LoadReport(TClientDataSet& format) override;
  std::int32_t LoadReportFile(const std::string& fileName) override;
  bool ReleaseReport(std::int32_t handle) override;
  bool AddTable(std::int32_t handle, TClientDataSet& dataSet) override;
  bool ClearTables(std::int32_t handle) override;
  bool AddLinkedTable(std::int32_t handle, TClientDataSet& dataSet) override;
  bool SetReportVariable(std::int32_t handle, const std::string& name, const std::string& value) override;
  bool PreviewReport(std::int32_t handle) override;
  bool PrintReport(std::int32_t handle, std::int32_t copies) override;
  bool PrintReportTo(std::int32_t handle, const std::string& printerName, std::int32_t showDialog,
                     std::int32_t copies) override;
  bool DesignReport(std::int32_t handle) override;
  std::int32_t ReportPageCount(std::int32_t handle) override;
  bool ExportReport(std::int32_t handle, const std::string& format, const std::string& fileName) override;

  // The report of a handle, nullptr when unknown (tests look at what was loaded).
  LoadedReport* Find(std::int32_t handle);

 private:
  std::int32_t Add(LoadedReport report);

  std::map<std::int32_t, LoadedReport> reports_;
  std::int32_t last_ = 0;
};

}  // namespace sw::printdesk
