#include <QString>

#include "ExportFormats.h"

namespace sw::gridkit {

namespace {

// Pixels of the grid's columns as twips of the table (a pixel being 1/96 inch, 15 twips).
constexpr int kTwipsPerPixel = 15;

void AppendRtfText(std::string& out, const std::string& text) {
  bool ascii = true;
  for (unsigned char ch : text) ascii = ascii && ch < 0x80;
  if (ascii) {
    for (char ch : text) {
      switch (ch) {
        case '\\':
          out += "\\\\";
          break;
        case '{':
          out += "\\{";
          break;
        case '}':
          out += "\\}";
          break;
        case '\t':
          out += "\\tab ";
          break;
        case '\n':
          out += "\\line ";
          break;
        case '\r':
          break;
        default:
          out += ch;
      }
    }
    return;
  }
  // Everything beyond ASCII as \uN? with N the signed 16-bit UTF-16 unit ('?' is what a reader without
  // Unicode shows; \uc1 says that one character follows each escape).
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (QChar qc : s) {
    const char16_t u = qc.unicode();
    if (u < 0x80) {
      AppendRtfText(out, std::string(1, static_cast<char>(u)));
    } else {
      out += "\\u";
      out += std::to_string(static_cast<std::int16_t>(u));
      out += '?';
    }
  }
}

}  // namespace

void WriteRtf(const ExportTable& table, SaveFile& file, ExportProgress& progress) {
  file.Write(
      "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n\\f0\\fs20\n");
  // Every row starts with the same definition of its cells: single borders, right edges at the widths.
  std::string rowStart = "\\trowd\\trgaph60";
  int right = 0;
  for (const ExportColumn& c : table.Columns()) {
    right += std::max(c.width, 8) * kTwipsPerPixel;
    rowStart +=
        "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + std::to_string(right);
  }
  rowStart += "\n";
  std::string out;
  ForEachLine(table, progress, [&](LineKind kind, const std::vector<std::string>& cells) {
    out = rowStart;
    for (const std::string& cell : cells) {
      out += kind == LineKind::Row ? "\\pard\\intbl " : "\\pard\\intbl\\b ";
      AppendRtfText(out, cell);
      out += kind == LineKind::Row ? "\\cell\n" : "\\b0\\cell\n";
    }
    out += "\\row\n";
    file.Write(out);
  });
  file.Write("\\pard\n}\n");
}

}  // namespace sw::gridkit
