#pragma once
// The grid printer of the forms: prints the rows of a data grid as a table under a page header, with a text
// before the grid and a page footer, on the default printer or in a preview window (run through the modal
// hook). Margins are in millimetres.
#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <functional>
#include <string>

#include "sw/ui/Export.h"

class QPagedPaintDevice;

namespace sw {

class TDBGridEh;

// The texts of a page header or footer and their font. A text may hold several lines ("\n").
struct SW_UI_EXPORT TPrintPageText {
  std::string LeftText;
  std::string CenterText;
  std::string RightText;
  QFont Font;
};

class SW_UI_EXPORT TPrintDBGridEh : public QObject {
  Q_OBJECT

 public:
  explicit TPrintDBGridEh(QObject* owner = nullptr, const std::string& name = {});

  TDBGridEh* DBGridEh = nullptr;  // the grid printed (not owned)
  TPrintPageText PageHeader;
  TPrintPageText PageFooter;
  std::string BeforeGridText;  // printed once, between the page header and the grid
  QMarginsF PageMargins{2, 2, 2, 2};
  QFont Font;  // the font of the grid's cells

  // Whether the system has at least one printer.
  static bool PrinterInstalled();
  // Replaces how PrinterInstalled finds out (a host without a print system, tests); empty restores it.
  static void SetPrinterCheck(std::function<bool()> check);
  // Prints on the default printer.
  void Print();
  // Shows the pages in a preview window, modally.
  void Preview();
  // Draws every page on the device; returns the number of pages.
  int Render(QPagedPaintDevice& device) const;
};

}  // namespace sw
