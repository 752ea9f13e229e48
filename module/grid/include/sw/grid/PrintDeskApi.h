#pragma once
// The printdesk add-on (libprintdesk.so): the report engine the printing forms hand their print tables to.
// The module resolves one function by name, CreateReport, which fills in a reference-counted report manager
// (the shared pointer does the counting). This header is the whole contract between the two sides; both
// include it.
//
// Position n of the manager is its n-th virtual operation below, in declaration order (the destructor comes
// last). The module uses positions 1, 3, 4, 6, 8, 9, 10, 11 and 13; the others serve tools and tests.
//
// Conventions of every operation:
// - A report handle is a positive 32-bit number handed out by LoadReport/LoadReportFile and valid until
//   ReleaseReport; 0 is never a handle. An unknown handle makes an operation return false.
// - No C++ exception leaves the add-on. An operation that fails shows the reason through the message sink
//   (an error box) unless the user cancelled, and returns false (LoadReport: 0).
// - The data sets are the caller's; the add-on reads them while the operation runs and leaves their current
//   record, filter and order as they were. They must outlive the handle.
// - Texts are UTF-8. Every operation runs on the user-interface thread; dialogs are modal (sw::ui::RunModal).
#include <cstdint>
#include <memory>
#include <string>

namespace sw {
class TApplication;
class TClientDataSet;

// The header stands alone (the add-on links no module library); the interface's type information is public
// so that the module and the add-on agree on it.
class __attribute__((visibility("default"))) IReportManager {
 public:
  // 1. A report for the format row the data set stands on (a print-format row of class 1023): its layout is
  //    the text of the row's "Layout" field (none: the default layout). The row is remembered for
  //    DesignReport. 0 when the data set has no current row.
  virtual std::int32_t LoadReport(TClientDataSet& format) = 0;
  // 2. A report whose layout is read from a file (the text a format row keeps); no row to store into.
  virtual std::int32_t LoadReportFile(const std::string& fileName) = 0;
  // 3. Frees the handle.
  virtual bool ReleaseReport(std::int32_t handle) = 0;
  // 4. Adds a plain table: printed after the tables added before it.
  virtual bool AddTable(std::int32_t handle, TClientDataSet& dataSet) = 0;
  // 5. Forgets the tables added so far.
  virtual bool ClearTables(std::int32_t handle) = 0;
  // 6. Adds a table of an entity tree: when its master (the data set it follows) is a table of the report,
  //    its rows are printed under each row of the master; otherwise it is printed like a plain table.
  virtual bool AddLinkedTable(std::int32_t handle, TClientDataSet& dataSet) = 0;
  // 7. Sets a value the header and footer can show ("FunName": the function name).
  virtual bool SetReportVariable(std::int32_t handle, const std::string& name, const std::string& value) = 0;
  // 8. Shows the report in a print preview (the user may print from there).
  virtual bool PreviewReport(std::int32_t handle) = 0;
  // 9. Prints after the print dialog (printer chosen there), starting with `copies` copies.
  virtual bool PrintReport(std::int32_t handle, std::int32_t copies) = 0;
  // 10. Prints on the named printer (empty: the default printer): without a dialog when `showDialog` is 0.
  virtual bool PrintReportTo(std::int32_t handle, const std::string& printerName, std::int32_t showDialog,
                             std::int32_t copies) = 0;
  // 11. The designer: edits the layout of the report and, on OK, stores it in the "Layout" field of the
  //     format row (posted; an entity that saves on post sends it to the server at once). False when
  //     cancelled.
  virtual bool DesignReport(std::int32_t handle) = 0;
  // 12. Pages of the report on the default page (A4), -1 for an unknown handle.
  virtual std::int32_t ReportPageCount(std::int32_t handle) = 0;
  // 13. Writes the report to a file: `format` "PDF", "HTML" or "CSV" (letter case ignored; empty: by the
  //     file name's extension), `fileName` the file to write (replaced only when complete).
  virtual bool ExportReport(std::int32_t handle, const std::string& format, const std::string& fileName) = 0;

  virtual ~IReportManager() = default;
};
using TReportManagerRef = std::shared_ptr<IReportManager>;
}  // namespace sw

inline constexpr const char* kPrintDeskLibrary = "libprintdesk.so";
inline constexpr const char* kCreateReport = "CreateReport";

extern "C" {
// Fills in `report` (left as it was when the add-on cannot make one). `app` is the module's application
// object.
using TCreateReport = void (*)(sw::TReportManagerRef* report, sw::TApplication* app);
}
