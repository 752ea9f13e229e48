#pragma once
// A status bar with panels of fixed widths (the last one takes the rest of the bar), each showing a text.
#include <QStatusBar>
#include <string>
#include <vector>

#include "sw/ui/Export.h"

class QLabel;

namespace sw {

class SW_UI_EXPORT TStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit TStatusBar(QWidget* parent = nullptr, const std::string& name = {});

  // Appends a panel of that width in pixels; returns its index.
  int AddPanel(int width, const std::string& text = {});
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // Text and width of a panel; an index out of range raises sw::Error.
  std::string PanelText(int index) const;
  void SetPanelText(int index, const std::string& text);
  int PanelWidth(int index) const;
  // The panel's label (the widget that shows its text).
  QLabel& Panel(int index) const;

 private:
  std::vector<QLabel*> panels_;  // children of the bar
};

}  // namespace sw
