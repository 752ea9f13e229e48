// The Excel 97-2003 workbook (BIFF8): a globals part with fonts, formats, cell formats, the sheets and the
// shared strings, then one worksheet per 65,534 rows (each with the title row), all in the "Workbook" stream
// of a compound file. Texts are cells of the shared string table (UTF-16), numbers and dates NUMBER cells
// with a date format where the field is a date.
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>

#include "CompoundFile.h"
#include "ExportFormats.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/dispatch/Wire.h"

namespace sw::gridkit {

namespace {

constexpr std::size_t kMaxRecordBody = 8224;
constexpr int kMaxColumns = 256;
constexpr int kRowsPerSheet = 65534;  // with the title row and a footer row: the 65,536 rows of a sheet
constexpr int kMaxCellChars = 32767;
// Days since 1899-12-30 count as the workbook's serial numbers from 1900-03-01 on; earlier dates are written
// as their text.
constexpr double kFirstSerialDate = 61.0;

// Cell formats: 0..14 the style formats a workbook must have, 15 the default cell format, then ours.
constexpr std::uint16_t kXfDefault = 15;
constexpr std::uint16_t kXfDate = 16;
constexpr std::uint16_t kXfDateTime = 17;
constexpr std::uint16_t kXfTime = 18;
constexpr std::uint16_t kXfTitle = 19;
constexpr std::uint16_t kFmtDate = 164;
constexpr std::uint16_t kFmtDateTime = 165;
constexpr std::uint16_t kFmtTime = 166;

void Record(std::string& out, std::uint16_t type, std::string_view body) {
  U16(out, type);
  U16(out, static_cast<std::uint16_t>(body.size()));
  out.append(body);
}

// The UTF-16 units of a text into `units` (its storage reused), at most `maxUnits` of them.
void Utf16Into(std::u16string& units, std::string_view utf8, std::size_t maxUnits) {
  // A UTF-8 byte makes at most one UTF-16 unit.
  units.resize(utf8.size());
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(units.data()),
                                            QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
  units.resize(static_cast<std::size_t>(end - reinterpret_cast<const QChar*>(units.data())));
  if (units.size() > maxUnits) {
    units.resize(maxUnits);
    if (QChar::isHighSurrogate(units.back())) units.pop_back();  // never half a character
  }
}

std::u16string Utf16(std::string_view utf8, std::size_t maxUnits) {
  std::u16string units;
  Utf16Into(units, utf8, maxUnits);
  return units;
}

// UTF-16 units little-endian, in one piece on a little-endian host.
void AppendUnits(std::string& out, std::u16string_view units) {
  if constexpr (std::endian::native == std::endian::little) {
    out.append(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  } else {
    for (char16_t u : units) U16(out, u);
  }
}

// A name of a font or sheet: 8-bit count, flags (1: UTF-16), characters.
void ShortString(std::string& out, std::string_view utf8) {
  const std::u16string units = Utf16(utf8, 255);
  U8(out, static_cast<std::uint8_t>(units.size()));
  U8(out, 1);
  AppendUnits(out, units);
}

void Font(std::string& out, bool bold) {
  std::string b;
  U16(b, 200);  // 10 points
  U16(b, 0);
  U16(b, 0x7FFF);  // automatic colour
  U16(b, bold ? 700 : 400);
  U16(b, 0);
  U8(b, 0);
  U8(b, 0);
  U8(b, 134);  // GB2312 character set
  U8(b, 0);
  ShortString(b, "SimSun");
  Record(out, 0x0031, b);
}

void Format(std::string& out, std::uint16_t index, std::string_view picture) {
  std::string b;
  U16(b, index);
  const std::u16string units = Utf16(picture, 255);
  U16(b, static_cast<std::uint16_t>(units.size()));
  U8(b, 1);
  AppendUnits(b, units);
  Record(out, 0x041E, b);
}

void Xf(std::string& out, std::uint16_t font, std::uint16_t format, bool style, std::uint8_t usedAttributes) {
  std::string b;
  U16(b, font);
  U16(b, format);
  U16(b, style ? 0xFFF5 : 0x0001);  // locked; a style format has no parent, a cell format the Normal style
  U8(b, 0x20);                      // bottom aligned
  U8(b, 0);
  U8(b, 0);
  U8(b, usedAttributes);
  U32(b, 0);
  U32(b, 0);
  U16(b, 0x20C0);  // automatic pattern colours
  Record(out, 0x00E0, b);
}

// The shared strings: each distinct text once, cells refer to it by index. The texts are kept one after
// the other in one buffer and found through an open-addressing table of their hashes (an export of 100,000
// rows meets hundreds of thousands of distinct texts; a node per text would cost more than the rest).
class SharedStrings {
 public:
  // Room for about `texts` distinct texts, so that the tables do not move while they fill.
  void Reserve(std::size_t texts) {
    texts_.reserve(texts * 12);
    ends_.reserve(texts);
    std::size_t size = 1024;
    while (size * 3 < texts * 4) size *= 2;
    if (size > slots_.size()) Rehash(size);
  }

  // At least the bytes Write appends: two per UTF-8 byte, the head of each text, record heads, EXTSST.
  std::size_t WrittenBytesBound() const {
    return texts_.size() * 2 + ends_.size() * 4 + (texts_.size() * 2 + ends_.size() * 4) / 2048 * 4 + 2048;
  }

  std::uint32_t Index(std::string_view utf8) {
    ++references_;
    // At most three slots in four taken: probes stay short, and a neighbouring slot is in the same cache
    // line.
    if ((ends_.size() + 1) * 4 > slots_.size() * 3) Rehash(std::max<std::size_t>(1024, slots_.size() * 2));
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(utf8));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) {
        if (texts_.size() + utf8.size() > 0x7FFFFFFFu)
          throw Error("The workbook is too large for an .xls file");
        slots_[i] = static_cast<std::uint64_t>(hash) << 32 | (ends_.size() + 1);
        texts_.append(utf8);
        ends_.push_back(static_cast<std::uint32_t>(texts_.size()));
        return static_cast<std::uint32_t>(ends_.size() - 1);
      }
      const auto index = static_cast<std::uint32_t>(slot) - 1;
      if (slot >> 32 == hash && Text(index) == utf8) return index;
    }
  }

  // SST with its CONTINUE records, then EXTSST (where each bucket of strings starts), appended to the
  // globals `out` (whose size is the stream position).
  void Write(std::string& out) const {
    const std::size_t perBucket = std::max<std::size_t>(8, (ends_.size() + 127) / 128);
    std::string ext;
    U16(ext, static_cast<std::uint16_t>(perBucket));
    std::string body;
    U32(body, references_);
    U32(body, static_cast<std::uint32_t>(ends_.size()));
    std::uint16_t type = 0x00FC;  // SST, then CONTINUE
    auto flush = [&] {
      Record(out, type, body);
      body.clear();
      type = 0x003C;
    };
    std::u16string s;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
      const std::string_view text = Text(i);
      // A text of ASCII characters is stored compressed (a byte a character), any other as UTF-16.
      const bool compressed = std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0; });
      const std::size_t unit = compressed ? 1 : 2;
      std::size_t length = text.size();
      if (compressed) {
        length = std::min<std::size_t>(length, kMaxCellChars);
      } else {
        Utf16Into(s, text, kMaxCellChars);
        length = s.size();
      }
      // The count, the flags and a first character stay in one record.
      if (body.size() + 3 + (length == 0 ? 0 : unit) > kMaxRecordBody) flush();
      if (i % perBucket == 0) {
        U32(ext, static_cast<std::uint32_t>(out.size() + 4 + body.size()));
        U16(ext, static_cast<std::uint16_t>(4 + body.size()));
        U16(ext, 0);
      }
      U16(body, static_cast<std::uint16_t>(length));
      U8(body, compressed ? 0 : 1);
      std::size_t pos = 0;
      while (pos < length) {
        std::size_t room = (kMaxRecordBody - body.size()) / unit;
        if (room == 0) {
          flush();
          U8(body, compressed ? 0 : 1);  // a string continued in the next record repeats its flags
          room = (kMaxRecordBody - 1) / unit;
        }
        const std::size_t take = std::min(room, length - pos);
        if (compressed)
          body.append(text.substr(pos, take));
        else
          AppendUnits(body, std::u16string_view(s).substr(pos, take));
        pos += take;
      }
    }
    flush();
    Record(out, 0x00FF, ext);
  }

 private:
  std::string_view Text(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(texts_).substr(begin, ends_[i] - begin);
  }
  void Rehash(std::size_t size) {
    std::vector<std::uint64_t> table(size, 0);
    const std::size_t mask = table.size() - 1;
    for (std::uint64_t slot : slots_) {
      if (slot == 0) continue;
      std::size_t i = (slot >> 32) & mask;
      while (table[i] != 0) i = (i + 1) & mask;
      table[i] = slot;
    }
    slots_.swap(table);
  }

  std::string texts_;                 // every distinct text, one after the other
  std::vector<std::uint32_t> ends_;   // where each text ends in texts_
  std::vector<std::uint64_t> slots_;  // open addressing: hash << 32 | (text index + 1); 0 for an empty slot
  std::uint32_t references_ = 0;
};

class SheetWriter {
 public:
  SheetWriter(const ExportTable& table, SharedStrings& strings, CompoundFileWriter& file)
      : table_(table), strings_(strings), file_(file) {
    out_.reserve(kFlushBytes + 4096);
  }

  // Starts a sheet: BOF, size, column widths, window, the title row.
  void Begin(int rows) {
    file_.BeginRun();
    row_ = 0;
    const auto& columns = table_.Columns();
    std::string b;
    Record(out_, 0x0809, Bof(0x0010));
    U32(b, 0);
    U32(b, static_cast<std::uint32_t>(rows));
    U16(b, 0);
    U16(b, static_cast<std::uint16_t>(columns.size()));
    U16(b, 0);
    Record(out_, 0x0200, b);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      b.clear();
      U16(b, static_cast<std::uint16_t>(c));
      U16(b, static_cast<std::uint16_t>(c));
      // Pixels to 1/256 of a character width (7 pixels a character in the default font).
      U16(b, static_cast<std::uint16_t>(std::clamp(columns[c].width * 256 / 7, 256, 65535)));
      U16(b, kXfDefault);
      U16(b, 0);
      U16(b, 0);
      Record(out_, 0x007D, b);
    }
    b.clear();
    U16(b, first_ ? 0x06B6 : 0x02B6);  // gridlines, headers, zeros; the first sheet is the selected one
    U16(b, 0);
    U16(b, 0);
    U32(b, 64);
    U16(b, 0);
    U16(b, 0);
    U32(b, 0);
    Record(out_, 0x023E, b);
    first_ = false;
    for (std::size_t c = 0; c < columns.size(); ++c) Label(c, columns[c].title, kXfTitle);
    ++row_;
  }

  void Row(int row) {
    if (out_.size() >= kFlushBytes) Flush();
    const auto& columns = table_.Columns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const CellKind kind = columns[c].kind;
      if (kind == CellKind::Text) {
        Text(c, table_.Text(row, c));
        continue;
      }
      const std::optional<double> v = table_.Value(row, c);
      if (!v) continue;  // an empty cell
      const bool isDate = kind != CellKind::Number;
      if (!std::isfinite(*v) || (isDate && kind != CellKind::Time && *v < kFirstSerialDate)) {
        Text(c, table_.Text(row, c));
        continue;
      }
      Number(c, *v,
             kind == CellKind::Date       ? kXfDate
             : kind == CellKind::DateTime ? kXfDateTime
             : kind == CellKind::Time     ? kXfTime
                                          : kXfDefault);
    }
    ++row_;
  }

  void Footer() {
    for (std::size_t c = 0; c < table_.Columns().size(); ++c) Text(c, table_.FooterText(c));
    ++row_;
  }

  // Ends the sheet; returns its run in the compound file and its size there.
  std::size_t End(std::uint64_t& bytes) {
    Record(out_, 0x000A, {});
    Flush();
    return file_.EndRun(&bytes);
  }

  static std::string Bof(std::uint16_t kind) {
    std::string b;
    U16(b, 0x0600);  // BIFF8
    U16(b, kind);
    U16(b, 0x0DBB);
    U16(b, 0x07CC);
    U32(b, 0);
    U32(b, 0x00000006);
    return b;
  }

 private:
  void Text(std::size_t c, const std::string& text) {
    if (!text.empty()) Label(c, text, kXfDefault);
  }
  // The cell records are most of the workbook: each is assembled in place and appended in one piece.
  void Label(std::size_t c, const std::string& text, std::uint16_t xf) {
    char record[14];
    CellHead(record, 0x00FD, 10, c, xf);
    Put(record + 10, strings_.Index(text));
    out_.append(record, sizeof record);
  }
  void Number(std::size_t c, double v, std::uint16_t xf) {
    char record[18];
    CellHead(record, 0x0203, 14, c, xf);
    Put(record + 10, std::bit_cast<std::uint64_t>(v));
    out_.append(record, sizeof record);
  }
  void CellHead(char* record, std::uint16_t type, std::uint16_t size, std::size_t c, std::uint16_t xf) const {
    Put(record, type);
    Put(record + 2, size);
    Put(record + 4, static_cast<std::uint16_t>(row_));
    Put(record + 6, static_cast<std::uint16_t>(c));
    Put(record + 8, xf);
  }
  template <class T>
  static void Put(char* at, T v) {
    for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<char>(v >> (8 * i));
  }

  void Flush() {
    file_.Write(out_);
    out_.clear();
  }

  static constexpr std::size_t kFlushBytes = 1 << 16;
  const ExportTable& table_;
  SharedStrings& strings_;
  CompoundFileWriter& file_;
  std::string out_;
  int row_ = 0;
  bool first_ = true;
};

std::string Globals(SharedStrings& strings, std::size_t sheetCount,
                    std::vector<std::size_t>& sheetPosFields) {
  std::string g;
  g.reserve(strings.WrittenBytesBound() + 4096);
  Record(g, 0x0809, SheetWriter::Bof(0x0005));
  std::string b;
  U16(b, 1200);  // texts are UTF-16
  Record(g, 0x0042, b);
  b.clear();
  for (std::uint16_t v : {0, 0, 0x3000, 0x2000, 0x0038, 0, 0, 1, 600}) U16(b, v);
  Record(g, 0x003D, b);
  for (int i = 0; i < 4; ++i) Font(g, false);
  Font(g, true);  // index 5 (font index 4 is never used)
  Format(g, kFmtDate, "yyyy-mm-dd");
  Format(g, kFmtDateTime, "yyyy-mm-dd hh:mm:ss");
  Format(g, kFmtTime, "hh:mm:ss");
  for (int i = 0; i < 15; ++i) Xf(g, 0, 0, true, i == 0 ? 0x00 : 0xF4);
  Xf(g, 0, 0, false, 0x00);
  Xf(g, 0, kFmtDate, false, 0x04);
  Xf(g, 0, kFmtDateTime, false, 0x04);
  Xf(g, 0, kFmtTime, false, 0x04);
  Xf(g, 5, 0, false, 0x08);
  b.clear();
  U16(b, 0x8000);  // built-in style of cell format 0: Normal
  U8(b, 0);
  U8(b, 0xFF);
  Record(g, 0x0293, b);
  for (std::size_t s = 0; s < sheetCount; ++s) {
    b.clear();
    U32(b, 0);  // the sheet's position, filled in when the sizes are known
    U8(b, 0);
    U8(b, 0);
    ShortString(b, "Sheet" + IntToStr(static_cast<std::int64_t>(s + 1)));
    sheetPosFields.push_back(g.size() + 4);
    Record(g, 0x0085, b);
  }
  strings.Write(g);
  Record(g, 0x000A, {});
  return g;
}

}  // namespace

void WriteXls(const ExportTable& table, SaveFile& file, ExportProgress& progress) {
  if (table.Columns().size() > static_cast<std::size_t>(kMaxColumns))
    throw Error("Excel 工作表最多 " + IntToStr(kMaxColumns) + " 列，表格有 " +
                IntToStr(static_cast<std::int64_t>(table.Columns().size())) + " 列");
  SharedStrings strings;
  std::size_t textColumns = 0;
  for (const ExportColumn& c : table.Columns()) textColumns += c.kind == CellKind::Text ? 1 : 0;
  strings.Reserve(static_cast<std::size_t>(table.RowCount()) * textColumns + table.Columns().size() * 2);
  // The sheets go to the file while the rows are read; the globals, which come first in the stream and hold
  // the shared strings, are written after them and chained in front.
  CompoundFileWriter compound(file);
  SheetWriter writer(table, strings, compound);
  std::vector<std::size_t> runs;
  std::vector<std::uint64_t> sheetBytes;
  const int rows = table.RowCount();
  int row = 0;
  do {
    const int count = std::min(kRowsPerSheet, rows - row);
    const bool last = row + count >= rows;
    writer.Begin(1 + count + (last && table.HasFooter() ? 1 : 0));
    for (int end = row + count; row < end; ++row) {
      progress.Step(row);
      writer.Row(row);
    }
    if (last && table.HasFooter()) writer.Footer();
    runs.push_back(writer.End(sheetBytes.emplace_back()));
  } while (row < rows);

  // Each sheet starts where the one before it ends (runs are whole sectors; the padding after a sheet's end
  // is never read, as the globals give every sheet's position).
  std::vector<std::size_t> posFields;
  std::string globals = Globals(strings, runs.size(), posFields);
  std::uint64_t pos = (globals.size() + 511) / 512 * 512;
  for (std::size_t s = 0; s < runs.size(); ++s) {
    if (pos > 0x7FFFFFFFu) throw Error("The workbook is too large for an .xls file");
    for (int k = 0; k < 4; ++k) globals[posFields[s] + k] = static_cast<char>(pos >> (8 * k));
    pos += sheetBytes[s];
  }
  compound.BeginRun();
  compound.Write(globals);
  std::vector<std::size_t> order{compound.EndRun()};
  order.insert(order.end(), runs.begin(), runs.end());
  compound.Finish("Workbook", order);
}

}  // namespace sw::gridkit
