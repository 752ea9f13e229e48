// The two delimited text formats: CSV (RFC 4180) and tab-separated text.
#include "ExportFormats.h"

namespace sw::gridkit {

namespace {

// Quotes only when the text holds a comma, quote, CR or LF, and doubles each quote inside: a"b
// becomes "a""b".
void AppendCsvCell(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

// The text is never quoted. Each tab, CR or LF becomes one space, so a cell can never split the
// line or the columns.
void AppendTxtCell(std::string& out, const std::string& text) {
  for (char ch : text) out += (ch == '\t' || ch == '\r' || ch == '\n') ? ' ' : ch;
}

template <class CellFn>
void WriteDelimited(const ExportTable& table, SaveFile& file, ExportProgress& progress, char separator,
                    const char* lineEnd, CellFn&& appendCell) {
  std::string line;
  // The same lambda writes the title, row and footer lines, and it reuses one buffer for each
  // line.
  ForEachLine(table, progress, [&](LineKind, const std::vector<std::string>& cells) {
    line.clear();
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) line += separator;
      appendCell(line, cells[c]);
    }
    line += lineEnd;
    file.Write(line);
  });
}

}  // namespace

void WriteCsv(const ExportTable& table, SaveFile& file, ExportProgress& progress) {
  // The UTF-8 byte order mark goes before the title line.
  file.Write("\xEF\xBB\xBF");
  WriteDelimited(table, file, progress, ',', "\r\n", AppendCsvCell);
}

void WriteTxt(const ExportTable& table, SaveFile& file, ExportProgress& progress) {
  WriteDelimited(table, file, progress, '\t', "\n", AppendTxtCell);
}

}  // namespace sw::gridkit
