/*
 * Writes a captured report to a file as PDF or HTML, with the kind chosen from a format text or
 * the file's extension. Both writers go through QSaveFile, which writes to a temporary file and
 * puts it under the given name only on commit, so a failed export leaves any existing file as it
 * was. PDF output pages and paints through the same painter used for printing, while HTML is built
 * as one string from the document's lines and written in one go.
 */
#include "ReportExport.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <filesystem>

#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/ui/QtText.h"

namespace sw::printdesk {

namespace {

// Raises before touching the disk when no name is given; when the file cannot be opened, the error
// carries Qt's reason.
QSaveFile& OpenFile(QSaveFile& file, const std::string& fileName) {
  if (fileName.empty()) throw Error("没有给出导出的文件名。");
  file.setFileName(ui::ToQ(fileName));
  if (!file.open(QIODevice::WriteOnly))
    throw Error("无法写入文件 " + fileName + "：" + ui::FromQ(file.errorString()));
  return file;
}

// Until commit succeeds, the bytes stay in the temporary file; a failed commit raises with Qt's
// reason.
void Commit(QSaveFile& file, const std::string& fileName) {
  if (!file.commit()) throw Error("无法写入文件 " + fileName + "：" + ui::FromQ(file.errorString()));
}

std::string Escaped(const std::string& s) {
  return ui::FromQ(ui::ToQ(s).toHtmlEscaped());
}

const char* CssAlign(Align a) {
  return AlignName(a);
}

}  // namespace

// A non-empty format wins over the extension, so format "pdf" with "a.html" gives Pdf. With an
// empty format, "a.htm" gives ".htm", the dot is dropped and "htm" gives Html; a name without an
// extension leaves the text empty and raises.
ExportKind ExportKindOf(const std::string& format, const std::string& fileName) {
  std::string kind = Trim(format);
  if (kind.empty()) {
    kind = std::filesystem::path(fileName).extension().string();
    if (!kind.empty()) kind.erase(0, 1);
  }
  if (SameText(kind, "PDF")) return ExportKind::Pdf;
  if (SameText(kind, "HTML") || SameText(kind, "HTM")) return ExportKind::Html;
  throw Error("不支持的导出格式：" + (kind.empty() ? std::string("（无）") : kind) + "。可用 PDF 或 HTML。");
}

int WritePdf(const ReportDocument& doc, const ReportLayout& layout, const PageValues& values,
             const std::string& fileName) {
  QSaveFile file;
  OpenFile(file, fileName);
  int pages = 0;
  {
    QPdfWriter writer(&file);
    // 600 device pixels per inch; the painter converts millimetres through the device's DPI, so
    // printed sizes do not depend on this value.
    writer.setResolution(600);
    writer.setCreator("staffwatch printdesk");
    writer.setTitle(ui::ToQ(doc.title));
    SetUpPage(writer, layout);
    pages = PaintReport(doc, layout, values, writer);
  }
  Commit(file, fileName);
  return pages;
}

void WriteHtml(const ReportDocument& doc, const ReportLayout& layout, const PageValues& values,
               const std::string& fileName) {
  // HTML has no pages, so {Page} and {Pages} both read 1.
  PageValues v = values;
  v["Page"] = "1";
  v["Pages"] = "1";
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escaped(doc.title) +
      "</title>\n<style>table{border-collapse:collapse;margin:4px 0}th,td{border:1px solid #999;padding:2px "
      "6px}th{background:#e1e1e1}tr.sum td{font-weight:bold}td.group{font-weight:bold;border:none}</style>"
      "</head><body>\n";
  html += "<p class=\"header\">" + Escaped(ExpandPlaceholders(layout.headerLeft, v)) + " " +
          Escaped(ExpandPlaceholders(layout.headerRight, v)) + "</p>\n";
  if (!doc.title.empty()) html += "<h1>" + Escaped(doc.title) + "</h1>\n";
  bool open = false;
  int openTable = -1, openDepth = -1;
  for (const ReportLine& line : doc.lines) {
    const ResolvedTable& t = doc.tables[line.table];
    // A new table starts at every column-titles line and whenever the table or depth changes, so
    // the rows of a linked table under a master row get their own table, indented 2 em per depth
    // (depth 1: margin-left 2em).
    if (line.kind == LineKind::Titles || !open || line.table != openTable || line.depth != openDepth) {
      if (open) html += "</table>\n";
      html += "<table style=\"margin-left:" + IntToStr(line.depth * 2) + "em\">\n";
      open = true;
      openTable = line.table;
      openDepth = line.depth;
    }
    switch (line.kind) {
      case LineKind::Titles:
        html += "<tr>";
        for (const auto& c : line.cells) html += "<th>" + Escaped(c) + "</th>";
        html += "</tr>\n";
        break;
      case LineKind::GroupTitle:
        // The group title spans every column of its table.
        html += "<tr><td class=\"group\" colspan=\"" + IntToStr(static_cast<int>(t.layout.columns.size())) +
                "\">" + Escaped(line.cells.empty() ? std::string() : line.cells[0]) + "</td></tr>\n";
        break;
      case LineKind::Row:
      case LineKind::Subtotal:
      case LineKind::Total:
        html += line.kind == LineKind::Row ? "<tr>" : "<tr class=\"sum\">";
        for (std::size_t c = 0; c < line.cells.size(); ++c) {
          html += std::string("<td style=\"text-align:") + CssAlign(t.layout.columns[c].align) + "\">" +
                  Escaped(line.cells[c]) + "</td>";
        }
        html += "</tr>\n";
        break;
    }
  }
  if (open) html += "</table>\n";
  html += "<p class=\"footer\">" + Escaped(ExpandPlaceholders(layout.footer, v)) + "</p>\n</body></html>\n";
  // The file is opened only after the whole text is built, so an error while building writes
  // nothing.
  QSaveFile file;
  OpenFile(file, fileName);
  if (file.write(html.data(), static_cast<qint64>(html.size())) != static_cast<qint64>(html.size()))
    throw Error("无法写入文件 " + fileName + "：" + ui::FromQ(file.errorString()));
  Commit(file, fileName);
}

}  // namespace sw::printdesk
