#pragma once
// The file formats of the grid export. Each writer writes the title line, one line per row and the footer
// line (when the grid shows one) of the table to the file, stepping the progress before every row.
#include <string>
#include <vector>

#include "ExportProgress.h"
#include "ExportTable.h"
#include "SaveFile.h"

namespace sw::gridkit {

// UTF-8 with a byte order mark, comma-separated, RFC 4180 quoting, CR LF line ends.
void WriteCsv(const ExportTable& table, SaveFile& file, ExportProgress& progress);
// UTF-8, tab-separated, LF line ends; tabs and line breaks inside a text become blanks.
void WriteTxt(const ExportTable& table, SaveFile& file, ExportProgress& progress);
// A UTF-8 HTML document with one table (titles in its head, the footer in its foot).
void WriteHtml(const ExportTable& table, SaveFile& file, ExportProgress& progress);
// An RTF document with one table; every character beyond ASCII as a \uN? escape.
void WriteRtf(const ExportTable& table, SaveFile& file, ExportProgress& progress);
// An Excel 97-2003 workbook (.xls, BIFF8 in a compound file); numbers and dates as values.
void WriteXls(const ExportTable& table, SaveFile& file, ExportProgress& progress);

enum class LineKind { Title, Row, Footer };

// Calls line(kind, cells) for the titles, every row (after progress.Step) and the footer when there is one;
// `cells` holds the texts of the table's columns.
template <class LineFn>
void ForEachLine(const ExportTable& table, ExportProgress& progress, LineFn&& line) {
  const std::size_t n = table.Columns().size();
  std::vector<std::string> cells(n);
  for (std::size_t c = 0; c < n; ++c) cells[c] = table.Columns()[c].title;
  line(LineKind::Title, cells);
  for (int r = 0; r < table.RowCount(); ++r) {
    progress.Step(r);
    for (std::size_t c = 0; c < n; ++c) cells[c] = table.Text(r, c);
    line(LineKind::Row, cells);
  }
  if (table.HasFooter()) {
    for (std::size_t c = 0; c < n; ++c) cells[c] = table.FooterText(c);
    line(LineKind::Footer, cells);
  }
}

}  // namespace sw::gridkit
