/*
 * Exports a grid to one file in the chosen format. It reads the table, opens the progress, writes
 * through SaveFile and commits only after the writer has finished. A cancel ends quietly; any
 * other error is shown in a message box and then rethrown.
 */
#include "GridExport.h"

#include "ExportFormats.h"
#include "sw/core/Error.h"
#include "sw/core/MessageSink.h"
#include "sw/ui/Application.h"

namespace sw::gridkit {

namespace {

void Write(ExportFormat format, const ExportTable& table, SaveFile& file, ExportProgress& progress) {
  switch (format) {
    case ExportFormat::Rtf:
      return WriteRtf(table, file, progress);
    case ExportFormat::Csv:
      return WriteCsv(table, file, progress);
    case ExportFormat::Xls:
      return WriteXls(table, file, progress);
    case ExportFormat::Txt:
      return WriteTxt(table, file, progress);
    case ExportFormat::Html:
      return WriteHtml(table, file, progress);
  }
}

}  // namespace

void ExportGrid(const TDBGridEh& grid, const std::string& fileName, ExportFormat format) {
  try {
    // An empty file name goes through the same message-and-rethrow path as any other error.
    if (fileName.empty()) throw Error("导出文件名为空");
    const ExportTable table(grid);
    ExportProgress progress(Application(), table.RowCount(), fileName);
    SaveFile file(fileName);
    Write(format, table, file, progress);
    // Commit is reached only when the writer returned normally; any exception skips it.
    file.Commit();
  } catch (const Abort&) {
    // Cancelled in the progress dialog: the temporary file is gone, nothing to tell.
  } catch (const std::exception& e) {
    // The message box is shown only when an application exists; the error is rethrown in either
    // case.
    if (TApplication* app = Application())
      app->MessageBox(e.what(), std::string(kMessageCaption), mb::kIconStop);
    throw;
  }
}

}  // namespace sw::gridkit
