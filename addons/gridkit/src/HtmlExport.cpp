/*
 * Writes the export table as one HTML page: the head's title is the file's base name, then a
 * single table whose title line goes in thead, the rows in tbody and any footer line in tfoot.
 * Each text is escaped, and the page is built one line at a time into a reused buffer and written
 * through the SaveFile.
 */
#include "ExportFormats.h"

namespace sw::gridkit {

namespace {

// Escapes the five characters that mean something in markup or in a quoted attribute. Every other
// byte, UTF-8 included, is copied unchanged.
void AppendEscaped(std::string& out, const std::string& text) {
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
}

}  // namespace

void WriteHtml(const ExportTable& table, SaveFile& file, ExportProgress& progress) {
  file.Write("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
  std::string out;
  const std::string& path = file.FileName();
  // With no '/' in the path, find_last_of gives npos and npos + 1 wraps to 0, so the whole name is
  // used; "/tmp/a.html" gives "a.html".
  AppendEscaped(out, path.substr(path.find_last_of('/') + 1));
  file.Write(out);
  file.Write("</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n");
  // A title line opens tbody after its thead, and a footer line closes tbody before its tfoot, so
  // rows always land inside tbody.
  ForEachLine(table, progress, [&](LineKind kind, const std::vector<std::string>& cells) {
    const char* tag = kind == LineKind::Title ? "th" : "td";
    out.clear();
    if (kind == LineKind::Title) out += "<thead>\n";
    if (kind == LineKind::Footer) out += "</tbody>\n<tfoot>\n";
    out += "<tr>";
    for (const std::string& cell : cells) {
      out += '<';
      out += tag;
      out += '>';
      AppendEscaped(out, cell);
      out += "</";
      out += tag;
      out += '>';
    }
    out += "</tr>\n";
    if (kind == LineKind::Title) out += "</thead>\n<tbody>\n";
    if (kind == LineKind::Footer) out += "</tfoot>\n";
    file.Write(out);
  });
  // A footer line has already closed tbody, so tbody is closed here only when the table has no
  // footer.
  file.Write(table.HasFooter() ? "</table>\n</body>\n</html>\n" : "</tbody>\n</table>\n</body>\n</html>\n");
}

}  // namespace sw::gridkit
