/*
 * Lays out a captured report on page-sized pages and paints them on a printer or PDF device.
 * Paginate and PaintReport each measure the device the same way, so the line counts chosen when
 * paging fit the heights used when painting. In both, the body starts 1.3 band heights below the
 * top. PaintReport pages first so {Pages} is known, then on each page draws the header band, the
 * title (first page only), the page's lines through PagePainter, and the footer band.
 */
#include "ReportPainter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <algorithm>

#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/ui/QtText.h"

namespace sw::printdesk {

namespace {

constexpr double kMarginMm = 12;
constexpr double kIndentMm = 8;  // per level of a linked table under its master rows

// Sizes of one device in its pixels.
struct Metrics {
  double dpi = 72;
  double width = 0, height = 0;
  double line = 0;    // a body line
  double band = 0;    // header and footer bands
  double titleH = 0;  // the title on the first page
  double Mm(double mm) const { return mm * dpi / 25.4; }
};

Metrics Measure(const ReportLayout& layout, QPagedPaintDevice& device) {
  Metrics m;
  m.dpi = device.logicalDpiY();
  m.width = device.width();
  m.height = device.height();
  const QFontMetricsF fm(ReportFont(layout), &device);
  m.line = fm.height() * 1.45;
  m.band = m.line * 1.5;
  QFont title = ReportFont(layout);
  title.setPointSizeF(layout.fontSize * 1.7);
  title.setBold(true);
  m.titleH = layout.title.empty() ? 0 : QFontMetricsF(title, &device).height() * 1.8;
  return m;
}

bool KeepsWithNext(LineKind kind) {
  return kind == LineKind::Titles || kind == LineKind::GroupTitle;
}

QString Q(const std::string& s) {
  return ui::ToQ(s);
}

int QtAlign(Align a) {
  switch (a) {
    case Align::Center:
      return Qt::AlignHCenter;
    case Align::Right:
      return Qt::AlignRight;
    case Align::Left:
      break;
  }
  return Qt::AlignLeft;
}

// Holds references to everything it draws from, so it lives only within one PaintReport call. Each
// call of Band, Title or Line sets its own font and pen.
class PagePainter {
 public:
  PagePainter(const ReportDocument& doc, const ReportLayout& layout, QPainter& p, const Metrics& m)
      : doc_(doc), layout_(layout), p_(p), m_(m), font_(ReportFont(layout)), bold_(font_) {
    bold_.setBold(true);
  }

  // The three texts share one rectangle with different alignments. The rule runs under the header
  // band (lineBelow) and along the top of the footer band.
  void Band(double y, const std::string& left, const std::string& center, const std::string& right,
            bool lineBelow) {
    p_.setFont(font_);
    const QRectF r(0, y, m_.width, m_.band);
    p_.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, Q(left));
    p_.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, Q(center));
    p_.drawText(r, Qt::AlignRight | Qt::AlignVCenter, Q(right));
    const double ly = lineBelow ? y + m_.band : y;
    p_.setPen(QPen(Qt::black, m_.Mm(0.2)));
    p_.drawLine(QPointF(0, ly), QPointF(m_.width, ly));
  }

  void Title(double y) {
    QFont f = font_;
    f.setPointSizeF(layout_.fontSize * 1.7);
    f.setBold(true);
    p_.setFont(f);
    p_.drawText(QRectF(0, y, m_.width, m_.titleH), Qt::AlignCenter, Q(doc_.title));
  }

  // Columns keep their widths unless together they exceed the width left after the indent; then
  // all shrink by one factor. Example: 180 mm of page at depth 1 leaves 172 mm after the 8 mm
  // indent, so columns of 215 mm scale by 0.8. Texts too long for a cell are cut with an ellipsis.
  void Line(const ReportLine& line, double y) {
    const ResolvedTable& t = doc_.tables[line.table];
    const double x0 = m_.Mm(kIndentMm * line.depth);
    double total = 0;
    for (const auto& c : t.layout.columns) total += m_.Mm(c.widthMm);
    const double avail = m_.width - x0;
    const double scale = total > avail && total > 0 ? avail / total : 1.0;
    const double right = x0 + std::min(total, avail);
    const double pad = m_.Mm(1);
    const QRectF row(x0, y, right - x0, m_.line);
    switch (line.kind) {
      case LineKind::Titles:
        p_.fillRect(row, QColor(225, 225, 225));
        p_.setFont(bold_);
        break;
      case LineKind::Subtotal:
      case LineKind::Total:
      case LineKind::GroupTitle:
        p_.setFont(bold_);
        break;
      case LineKind::Row:
        p_.setFont(font_);
        break;
    }
    p_.setPen(Qt::black);
    if (line.kind == LineKind::GroupTitle) {
      p_.drawText(row.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                  Q(line.cells.empty() ? std::string() : line.cells[0]));
    } else {
      const QFontMetricsF fm(p_.font(), p_.device());
      double x = x0;
      // Stops at the fewer of columns and cells, so a short line leaves the last columns blank.
      for (std::size_t c = 0; c < t.layout.columns.size() && c < line.cells.size(); ++c) {
        const double w = m_.Mm(t.layout.columns[c].widthMm) * scale;
        const QRectF cell(x + pad, y, w - 2 * pad, m_.line);
        // Column titles are always centred; other lines follow the column's alignment.
        const Align a = line.kind == LineKind::Titles ? Align::Center : t.layout.columns[c].align;
        p_.drawText(cell, QtAlign(a) | Qt::AlignVCenter,
                    fm.elidedText(Q(line.cells[c]), Qt::ElideRight, cell.width()));
        x += w;
      }
    }
    // Lines other than rows get a black 0.2 mm rule under them, and rows a light grey 0.1 mm rule.
    // A total line also gets a rule above.
    const bool strong = line.kind != LineKind::Row;
    p_.setPen(QPen(strong ? Qt::black : QColor(190, 190, 190), m_.Mm(strong ? 0.2 : 0.1)));
    p_.drawLine(QPointF(x0, y + m_.line), QPointF(right, y + m_.line));
    if (line.kind == LineKind::Total) p_.drawLine(QPointF(x0, y), QPointF(right, y));
  }

 private:
  const ReportDocument& doc_;
  const ReportLayout& layout_;
  QPainter& p_;
  const Metrics& m_;
  QFont font_, bold_;
};

}  // namespace

// Whether a PDF written in the family gives back the ideographs its text was written with. Qt's PDF writer
// names for each glyph the first code point that maps to it, so a font that draws a radical (U+2F2F ⼯,
// U+2ED4 ⻔) with the glyph of the ideograph (工, 门) makes copied and searched text read the radical.
bool ReadsBackIdeographs(const QString& family) {
  QFont font(family);
  font.setStyleStrategy(QFont::NoFontMerging);
  const QRawFont raw = QRawFont::fromFont(font);
  // A family Qt cannot load, or one without the ideograph tested, fails.
  if (!raw.isValid() || !raw.supportsCharacter(QChar(0x5DE5))) return false;
  for (const auto& [radical, ideograph] : {std::pair<char16_t, char16_t>{0x2F2F, 0x5DE5}, {0x2ED4, 0x95E8}}) {
    const auto glyphs = raw.glyphIndexesForString(QString(QChar(radical)) + QChar(ideograph));
    // Glyph 0 is the missing glyph, so two missing glyphs do not count as shared.
    if (glyphs.size() == 2 && glyphs[0] != 0 && glyphs[0] == glyphs[1]) return false;
  }
  return true;
}

QFont ReportFont(const ReportLayout& layout) {
  // Computed once per process. It takes the first installed candidate that reads back ideographs,
  // else the first installed one, else an empty family, which leaves Qt's default font.
  static const QString family = [] {
    const char* const candidates[] = {"Noto Sans CJK SC", "Droid Sans Fallback", "WenQuanYi Zen Hei",
                                      "Noto Serif CJK SC"};
    for (const char* name : candidates) {
      if (QFontDatabase::hasFamily(name) && ReadsBackIdeographs(name)) return QString(name);
    }
    for (const char* name : candidates) {
      if (QFontDatabase::hasFamily(name)) return QString(name);
    }
    return QString();
  }();
  QFont font;
  if (!family.isEmpty()) font.setFamily(family);
  font.setPointSizeF(layout.fontSize);
  return font;
}

void SetUpPage(QPagedPaintDevice& device, const ReportLayout& layout) {
  device.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
}

std::vector<ReportPage> Paginate(const ReportDocument& doc, const ReportLayout& layout,
                                 QPagedPaintDevice& device) {
  const Metrics m = Measure(layout, device);
  const double bodyTop = m.band * 1.3;
  const double bodyBottom = m.height - m.band * 1.3;
  // Lines per page, at least 3 even on a tiny page; the first page loses the title's height.
  // Example: 2000 px of body, 50 px lines and a 120 px title give 40 lines, and 37 on the first
  // page.
  const int perPage = std::max(3, static_cast<int>((bodyBottom - bodyTop) / m.line));
  const int firstPerPage = std::max(3, static_cast<int>((bodyBottom - bodyTop - m.titleH) / m.line));

  std::vector<ReportPage> pages(1);
  std::vector<int> titlesAt;  // per depth: the last column-titles line
  auto room = [&] {
    return (pages.size() == 1 ? firstPerPage : perPage) - static_cast<int>(pages.back().size());
  };
  const int n = static_cast<int>(doc.lines.size());
  for (int i = 0; i < n; ++i) {
    const ReportLine& line = doc.lines[i];
    if (line.kind == LineKind::Titles) {
      titlesAt.resize(line.depth + 1, -1);
      titlesAt[line.depth] = i;
    }
    // A title line never ends a page: it goes over together with the line after it.
    int needed = 1;
    // needed counts this line plus the keep-with-next lines in a row from it, up to 3. Column
    // titles followed by a group title and a row need 3 lines of room.
    for (int j = i; j < n - 1 && KeepsWithNext(doc.lines[j].kind) && needed < 3; ++j) ++needed;
    // An empty page is never left behind, so a line needing more room than a fresh page holds
    // still goes on the current page.
    if (room() < needed && !pages.back().empty()) {
      pages.emplace_back();
      // The new page repeats the last column titles seen at this line's depth, unless the line is
      // a titles line itself. The repeated line counts toward the page's room.
      const bool repeat = line.kind != LineKind::Titles && line.depth < static_cast<int>(titlesAt.size()) &&
                          titlesAt[line.depth] >= 0;
      if (repeat) pages.back().push_back(titlesAt[line.depth]);
    }
    pages.back().push_back(i);
  }
  return pages;
}

int PaintReport(const ReportDocument& doc, const ReportLayout& layout, const PageValues& values,
                QPagedPaintDevice& device) {
  const std::vector<ReportPage> pages = Paginate(doc, layout, device);
  const Metrics m = Measure(layout, device);
  QPainter p;
  // Begins before the first page. Each later page asks the device for a new page, and if that
  // fails the painter is ended before raising.
  if (!p.begin(&device)) throw Error("无法在打印设备上绘制报表。");
  PagePainter painter(doc, layout, p, m);
  PageValues v = values;
  v["Pages"] = IntToStr(static_cast<int>(pages.size()));
  for (std::size_t n = 0; n < pages.size(); ++n) {
    if (n > 0 && !device.newPage()) {
      p.end();
      throw Error("无法开始报表的新一页。");
    }
    v["Page"] = IntToStr(static_cast<int>(n) + 1);
    painter.Band(0, ExpandPlaceholders(layout.headerLeft, v), "", ExpandPlaceholders(layout.headerRight, v),
                 true);
    double y = m.band * 1.3;
    if (n == 0 && m.titleH > 0) {
      painter.Title(y);
      y += m.titleH;
    }
    for (int i : pages[n]) {
      painter.Line(doc.lines[i], y);
      y += m.line;
    }
    painter.Band(m.height - m.band, "", ExpandPlaceholders(layout.footer, v), "", false);
  }
  if (!p.end()) throw Error("报表输出未能完成。");
  return static_cast<int>(pages.size());
}

}  // namespace sw::printdesk
