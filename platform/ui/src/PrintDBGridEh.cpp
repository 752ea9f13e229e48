/*
 * Prints a grid's visible columns and all its model rows, either through a preview dialog or
 * directly to the default printer. Render serves both paths: it sets the margins, measures the
 * header, footer and row heights in device units, then fills pages top to bottom with the title
 * row first. It draws the header and footer on every page and the before-grid text only on the
 * first. Column widths follow the grid's widths in proportion. Printer detection can be replaced
 * by a check function shared across instances.
 */
#include "sw/ui/PrintDBGridEh.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <vector>

#include "sw/ui/DBGridEh.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {

// Height of a block of lines in the font, in device pixels.
int BlockHeight(const QFont& font, QPaintDevice& device, const std::string& text) {
  if (text.empty()) return 0;
  const QFontMetrics fm(font, &device);
  // Lines are counted by splitting on newlines, so "a\nb" takes two font heights and a trailing
  // newline adds one more.
  return fm.height() * static_cast<int>(ui::ToQ(text).split('\n').size());
}

void DrawPageText(QPainter& painter, const TPrintPageText& text, const QRect& area) {
  painter.setFont(text.Font);
  painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, ui::ToQ(text.LeftText));
  // All three texts share one area and differ only in alignment.
  painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, ui::ToQ(text.CenterText));
  painter.drawText(area, Qt::AlignRight | Qt::AlignTop, ui::ToQ(text.RightText));
}

int PageTextHeight(const TPrintPageText& text, QPaintDevice& device) {
  // The band is as high as the tallest of the three blocks.
  return std::max({BlockHeight(text.Font, device, text.LeftText),
                   BlockHeight(text.Font, device, text.CenterText),
                   BlockHeight(text.Font, device, text.RightText)});
}

}  // namespace

TPrintDBGridEh::TPrintDBGridEh(QObject* owner, const std::string& name) : QObject(owner) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
}

namespace {
std::function<bool()>& PrinterCheck() {
  // The function-local static is created on first use and stays empty until a check is set.
  static std::function<bool()> check;
  return check;
}
}  // namespace

bool TPrintDBGridEh::PrinterInstalled() {
  // A check, once set, replaces the query for available printers.
  if (PrinterCheck()) return PrinterCheck()();
  return !QPrinterInfo::availablePrinters().isEmpty();
}

void TPrintDBGridEh::SetPrinterCheck(std::function<bool()> check) {
  PrinterCheck() = std::move(check);
}

void TPrintDBGridEh::Print() {
  QPrinter printer(QPrinterInfo::defaultPrinter());
  Render(printer);
}

void TPrintDBGridEh::Preview() {
  QPrintPreviewDialog dialog;
  dialog.setObjectName("PreviewDialog");
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { Render(*printer); });
  // The dialog calls Render each time it needs pages, for example after a page setup change.
  ui::RunModal(dialog);
}

int TPrintDBGridEh::Render(QPagedPaintDevice& device) const {
  device.setPageMargins(PageMargins, QPageLayout::Millimeter);
  QPainter painter;
  // If the device cannot be painted on, the result is zero pages.
  if (!painter.begin(&device)) return 0;
  const QRect page = painter.viewport();
  const int headerHeight = PageTextHeight(PageHeader, device);
  const int footerHeight = PageTextHeight(PageFooter, device);
  const QFontMetrics cellMetrics(Font, &device);
  // The font height plus 4 device pixels gives each row some vertical room.
  const int rowHeight = cellMetrics.height() + 4;

  // Column widths in proportion to the grid's, over the page width.
  std::vector<std::size_t> columns;
  int gridWidth = 0;
  if (DBGridEh != nullptr)
    for (std::size_t c = 0; c < DBGridEh->ColumnCount(); ++c)
      if (DBGridEh->Column(c).Visible) {
        columns.push_back(c);
        // Widths below 1 count as 1, so a visible zero-width column still gets a share and
        // gridWidth stays positive whenever any column is visible.
        gridWidth += std::max(1, DBGridEh->Column(c).Width);
      }
  const int rows = DBGridEh != nullptr && DBGridEh->model() != nullptr ? DBGridEh->model()->rowCount() : 0;

  int pages = 1;
  int row = -1;  // -1: the title row still to print
  bool first = true;
  while (true) {
    DrawPageText(painter, PageHeader, QRect(page.left(), page.top(), page.width(), headerHeight));
    DrawPageText(painter, PageFooter,
                 QRect(page.left(), page.bottom() - footerHeight, page.width(), footerHeight));
    int y = page.top() + headerHeight;
    if (first && !BeforeGridText.empty()) {
      painter.setFont(Font);
      const int h = BlockHeight(Font, device, BeforeGridText);
      painter.drawText(QRect(page.left(), y, page.width(), h), Qt::AlignLeft, ui::ToQ(BeforeGridText));
      y += h;
    }
    first = false;
    painter.setFont(Font);
    const int bottom = page.bottom() - footerHeight;
    bool printed = false;
    // The title row, row -1, competes for space like any other row and prints only once, because
    // row then advances to 0.
    while (row < rows && y + rowHeight <= bottom) {
      int x = page.left();
      for (std::size_t c : columns) {
        // For example, grid widths 100 and 300 on an 800-pixel page give 200 and 600. Integer
        // division can leave a few pixels unused at the right.
        const int w = gridWidth > 0 ? page.width() * std::max(1, DBGridEh->Column(c).Width) / gridWidth : 0;
        const QRect cell(x, y, w, rowHeight);
        painter.drawRect(cell);
        const std::string text = row < 0 ? DBGridEh->Column(c).Title.Caption : DBGridEh->CellText(row, c);
        painter.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, ui::ToQ(text));
        x += w;
      }
      y += rowHeight;
      printed = true;
      ++row;
    }
    // A page too small for a single row ends the print instead of running out of paper.
    if (row >= rows || !printed) break;
    device.newPage();
    // The count is of pages started, including the first.
    ++pages;
  }
  painter.end();
  return pages;
}

}  // namespace sw
