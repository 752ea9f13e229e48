/*
 * Turns the report add-on's handle-based operations into work on loaded reports: loading a layout
 * from a print-format row or a file, attaching data sets and variables, then previewing, printing,
 * paginating, exporting or redesigning. Each loaded report lives in `reports_` under a positive
 * handle from `Add`; every public operation first looks it up with `Find`, and an unknown handle
 * returns false, 0 or -1 without any message. Every operation that can fail runs inside `Guarded`,
 * so errors become a message box plus the failure value and a cancel stays silent. `Document`
 * validates a report before any dialog opens, and `Print` builds, sets up and paints the pages
 * onto whatever printer it is given.
 */
#include "PrintDeskManager.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <fstream>
#include <functional>
#include <sstream>

#include "ReportDesigner.h"
#include "ReportExport.h"
#include "ReportPainter.h"
#include "sw/core/DateTime.h"
#include "sw/core/Error.h"
#include "sw/core/Format.h"
#include "sw/core/MessageSink.h"
#include "sw/core/Text.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw::printdesk {

namespace {

// Runs an operation: a failure is shown as an error box and gives `failed`; a cancel (sw::Abort) gives it
// silently. No exception leaves.
template <class T>
T Guarded(T failed, const std::function<T()>& body) {
  try {
    return body();
  } catch (const Abort&) {
  } catch (const std::exception& e) {
    ShowCaptionedBox(MessageKind::Error, e.what(), mb::kOk | mb::kIconStop);
  } catch (...) {
    ShowCaptionedBox(MessageKind::Error, "报表出错。", mb::kOk | mb::kIconStop);
  }
  // Reached only when one of the handlers above ran, so the caller always receives `failed` after
  // an error box or a cancel.
  return failed;
}

// A missing field gives an empty string rather than an error, so a format table without `PopName`
// or `FunCode` still loads.
std::string FieldText(const TClientDataSet& ds, const char* name) {
  const TField* f = ds.FindField(name);
  return f != nullptr ? f->AsString() : std::string();
}

// The layout kept in a text: the default one (titled `title`) when the text is blank; a text that cannot be
// read leaves the default and its reason in `error`.
void ReadLayout(const std::string& text, const std::string& title, LoadedReport& report) {
  // The reset runs before parsing, so a failed parse leaves a fresh default layout titled `title`
  // rather than whatever the report held before.
  report.layout = ReportLayout{};
  report.layout.title = title;
  if (Trim(text).empty()) return;
  try {
    // `layout` is replaced only when parsing succeeds; on failure only `layoutError` is set, and
    // `Document` later refuses to print with that reason.
    report.layout = LayoutFromJson(text);
  } catch (const Error& e) {
    report.layoutError = e.what();
  }
}

// The page values start from the caller's variables, and `Date`, `Time` and `Title` are then
// written over any caller values of the same name. `FunName` falls back to `FunCode` when it is
// unset or empty.
PageValues Values(const LoadedReport& r) {
  PageValues v = r.variables;
  const TDateTime now = Now();
  v["Date"] = FormatDateTime("yyyy-mm-dd", now);
  v["Time"] = FormatDateTime("hh:nn:ss", now);
  v["Title"] = r.layout.title;
  if (v["FunName"].empty()) v["FunName"] = v["FunCode"];
  return v;
}

// Validates a report before any output. A broken stored layout or an empty table list throws an
// `Error` that the surrounding `Guarded` turns into a message box; otherwise the document is built
// from the current data.
ReportDocument Document(const LoadedReport& r) {
  if (!r.layoutError.empty()) throw Error("打印格式的版式有错误，请重新设计。" + r.layoutError);
  if (r.tables.empty()) throw Error("报表没有要打印的数据表。");
  return BuildDocument(r.layout, r.tables);
}

void Print(const LoadedReport& r, QPrinter& printer) {
  const ReportDocument doc = Document(r);
  // A report with an empty title gets a fixed document name, so the print job name is never blank.
  printer.setDocName(ui::ToQ(r.layout.title.empty() ? std::string("staffwatch") : r.layout.title));
  SetUpPage(printer, r.layout);
  PaintReport(doc, r.layout, Values(r), printer);
}

}  // namespace

// Returns a pointer into the map. It stays valid until that handle is erased, since inserting
// other map entries does not move existing ones.
LoadedReport* PrintDeskManager::Find(std::int32_t handle) {
  const auto it = reports_.find(handle);
  return it == reports_.end() ? nullptr : &it->second;
}

// Handles count up from 1 and are never reused after a release, so 0 is free to mean "not loaded"
// in `LoadReport` and `LoadReportFile`.
std::int32_t PrintDeskManager::Add(LoadedReport report) {
  reports_.emplace(++last_, std::move(report));
  return last_;
}

// The format data set must be open and positioned on a row. Its address and the bookmark of that
// row are kept so that `DesignReport` can write the edited layout back to the same row later.
std::int32_t PrintDeskManager::LoadReport(TClientDataSet& format) {
  return Guarded<std::int32_t>(0, [&] {
    if (!format.Active() || format.IsEmpty()) throw Error("没有选定打印格式。");
    LoadedReport r;
    r.format = &format;
    r.formatRow = format.GetBookmark();
    r.variables["Format"] = FieldText(format, "PopName");
    r.variables["FunCode"] = FieldText(format, "FunCode");
    // The format's `PopName` becomes the default title whenever the row's layout text is blank or
    // cannot be read.
    ReadLayout(FieldText(format, kLayoutField), r.variables["Format"], r);
    return Add(std::move(r));
  });
}

// A file-based report has no format row; its `FileName` variable is where `DesignReport` saves the
// edited layout.
std::int32_t PrintDeskManager::LoadReportFile(const std::string& fileName) {
  return Guarded<std::int32_t>(0, [&] {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw Error("无法打开版式文件 " + fileName + "。");
    std::ostringstream text;
    text << in.rdbuf();
    LoadedReport r;
    r.variables["FileName"] = fileName;
    ReadLayout(text.str(), "", r);
    return Add(std::move(r));
  });
}

bool PrintDeskManager::ReleaseReport(std::int32_t handle) {
  return reports_.erase(handle) > 0;
}

bool PrintDeskManager::AddTable(std::int32_t handle, TClientDataSet& dataSet) {
  LoadedReport* r = Find(handle);
  if (r == nullptr) return false;
  // The `true` flag marks a detail table. `BuildDocument` nests it under whichever loaded table is
  // its master source.
  r->tables.push_back({&dataSet, false});
  return true;
}

bool PrintDeskManager::ClearTables(std::int32_t handle) {
  LoadedReport* r = Find(handle);
  if (r == nullptr) return false;
  r->tables.clear();
  return true;
}

bool PrintDeskManager::AddLinkedTable(std::int32_t handle, TClientDataSet& dataSet) {
  LoadedReport* r = Find(handle);
  if (r == nullptr) return false;
  r->tables.push_back({&dataSet, true});
  return true;
}

bool PrintDeskManager::SetReportVariable(std::int32_t handle, const std::string& name,
                                         const std::string& value) {
  LoadedReport* r = Find(handle);
  // An empty variable name is rejected; any other name adds a variable or overwrites the existing
  // one.
  if (r == nullptr || name.empty()) return false;
  r->variables[name] = value;
  return true;
}

bool PrintDeskManager::PreviewReport(std::int32_t handle) {
  LoadedReport* r = Find(handle);
  if (r == nullptr) return false;
  return Guarded<bool>(false, [&] {
    Document(*r);  // a report that cannot be built says why before the preview opens
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer);
    dialog.setObjectName("ReportPreview");
    dialog.setWindowTitle(QString::fromUtf8("打印预览"));
    // The preview can ask for repainting several times (zoom, page setup). Each request is guarded
    // separately, so a painting error shows a box without the exception passing through Qt's
    // signal delivery.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [r](QPrinter* p) {
      Guarded<bool>(false, [&] {
        Print(*r, *p);
        return true;
      });
    });
    ui::RunModal(dialog);
    return true;
  });
}

bool PrintDeskManager::PrintReport(std::int32_t handle, std::int32_t copies) {
  LoadedReport* r = Find(handle);
  if (r == nullptr) return false;
  return Guarded<bool>(false, [&] {
    Document(*r);
    QPrinter printer(QPrinter::HighResolution);
    // A zero or negative copy count is raised to one copy.
    printer.setCopyCount(std::max(1, copies));
    QPrintDialog dialog(&printer);
    dialog.setObjectName("ReportPrintDialog");
    if (ui::RunModal(dialog) != QDialog::Accepted) return false;
    Print(*r, printer);
    return true;
  });
}

bool PrintDeskManager::PrintReportTo(std::int32_t handle, const std::string& printerName,
                                     std::int32_t showDialog, std::int32_t copies) {
  LoadedReport* r = Find(handle);
  if (r == nullptr) return false;
  return Guarded<bool>(false, [&] {
    Document(*r);
    // An empty printer name means the system default printer; a name that matches no installed
    // printer gives a null info object and an error.
    const QPrinterInfo info = printerName.empty() ? QPrinterInfo::defaultPrinter()
                                                  : QPrinterInfo::printerInfo(ui::ToQ(printerName));
    if (info.isNull())
      throw Error(printerName.empty() ? std::string("没有默认打印机。")
                                      : "找不到打印机 " + printerName + "。");
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(std::max(1, copies));
    // With `showDialog` at 0 the job goes straight to the chosen printer; otherwise cancelling the
    // dialog returns false without printing.
    if (showDialog != 0) {
      QPrintDialog dialog(&printer);
      dialog.setObjectName("ReportPrintDialog");
      if (ui::RunModal(dialog) != QDialog::Accepted) return false;
    }
    Print(*r, printer);
    return true;
  });
}

bool PrintDeskManager::DesignReport(std::int32_t handle) {
  LoadedReport* r = Find(handle);
  if (r == nullptr) return false;
  return Guarded<bool>(false, [&] {
    std::vector<const TClientDataSet*> tables;
    for (const auto& t : r->tables) tables.push_back(t.dataSet);
    // The missing-field check runs before the designer opens, so the user never edits a layout
    // that could not be saved.
    if (r->format != nullptr && r->format->FindField(kLayoutField) == nullptr)
      throw Error("打印格式没有版式字段 Layout，版式无法保存。");
    const std::optional<ReportLayout> edited = DesignLayout(r->layout, tables);
    if (!edited) return false;
    const std::string text = LayoutToJson(*edited);
    if (r->format != nullptr) {
      TClientDataSet& f = *r->format;
      // The format's cursor may have moved since loading, so it returns to the remembered row
      // before editing. If that bookmark is no longer valid, whichever row is current gets the
      // layout.
      if (!r->formatRow.Empty() && f.BookmarkValid(r->formatRow)) f.GotoBookmark(r->formatRow);
      f.Edit();
      f.FieldByName(kLayoutField).SetAsString(text);
      f.Post();
    } else if (const auto it = r->variables.find("FileName"); it != r->variables.end()) {
      // `QSaveFile` writes to a temporary file and replaces the target only on `commit`, so a
      // failed write leaves the old layout file intact.
      QSaveFile file(ui::ToQ(it->second));
      if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
          !file.commit())
        throw Error("无法写入版式文件 " + it->second + "。");
    }
    // The in-memory layout changes only after the save succeeded. A report with neither a format
    // nor a file name keeps its edits in memory only.
    r->layout = *edited;
    r->layoutError.clear();
    return true;
  });
}

std::int32_t PrintDeskManager::ReportPageCount(std::int32_t handle) {
  LoadedReport* r = Find(handle);
  if (r == nullptr) return -1;
  return Guarded<std::int32_t>(-1, [&] {
    const ReportDocument doc = Document(*r);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The pages are laid out into a throw-away in-memory PDF at a fixed resolution, only so that
    // `Paginate` can count them with the layout's page setup. -1 means an unknown handle or a
    // failure.
    writer.setResolution(600);
    SetUpPage(writer, r->layout);
    return static_cast<std::int32_t>(Paginate(doc, r->layout, writer).size());
  });
}

bool PrintDeskManager::ExportReport(std::int32_t handle, const std::string& format,
                                    const std::string& fileName) {
  LoadedReport* r = Find(handle);
  if (r == nullptr) return false;
  return Guarded<bool>(false, [&] {
    // The export kind is worked out from `format` and `fileName` before the document is built. Any
    // kind other than PDF is written as HTML.
    const ExportKind kind = ExportKindOf(format, fileName);
    const ReportDocument doc = Document(*r);
    if (kind == ExportKind::Pdf) {
      WritePdf(doc, r->layout, Values(*r), fileName);
    } else {
      WriteHtml(doc, r->layout, Values(*r), fileName);
    }
    return true;
  });
}

}  // namespace sw::printdesk
