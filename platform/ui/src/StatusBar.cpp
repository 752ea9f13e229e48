/*
 * A status bar with numbered text panels in sunken frames. Each panel's requested width is stored
 * as a "PanelWidth" property, and accessors throw Error for an unknown index.
 */
#include "sw/ui/StatusBar.h"

#include <QLabel>

#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/ui/QtText.h"

namespace sw {

TStatusBar::TStatusBar(QWidget* parent, const std::string& name) : QStatusBar(parent) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
  setSizeGripEnabled(false);
}

int TStatusBar::AddPanel(int width, const std::string& text) {
  const int index = PanelCount();
  auto* label = new QLabel(ui::ToQ(text), this);  // the bar takes it over
  label->setObjectName(QStringLiteral("Panel%1").arg(index));
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  // Earlier panels keep their width; the newest one stretches over what is left.
  if (!panels_.empty()) {
    QLabel* previous = panels_.back();
    removeWidget(previous);
    previous->setFixedWidth(previous->property("PanelWidth").toInt());
    addWidget(previous, 0);
    // removeWidget hides the widget, so it must be shown again.
    previous->show();
  }
  label->setProperty("PanelWidth", width);
  // The newest panel gets its width only as a minimum, because it stretches.
  label->setMinimumWidth(width);
  addWidget(label, 1);
  panels_.push_back(label);
  return index;
}

QLabel& TStatusBar::Panel(int index) const {
  if (index < 0 || index >= PanelCount())
    throw Error("Status bar panel " + IntToStr(index) + " does not exist");
  return *panels_[static_cast<std::size_t>(index)];
}

std::string TStatusBar::PanelText(int index) const {
  return ui::FromQ(Panel(index).text());
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
  Panel(index).setText(ui::ToQ(text));
}

int TStatusBar::PanelWidth(int index) const {
  return Panel(index).property("PanelWidth").toInt();
}

}  // namespace sw
