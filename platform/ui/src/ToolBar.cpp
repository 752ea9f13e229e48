/*
 * A tool bar whose buttons all sit in one band widget arranged by a FlowLayout, either in one row
 * or wrapping into two. A button can follow a TAction and shows only when both its own flag and
 * the action say visible. Separators are disabled buttons painted as separator lines. Any change
 * to a button's visibility or width, and any change to size, caption or row settings, ends in
 * Relayout. Relayout sets wrapping and the band's height, then re-runs the layout.
 */
#include "sw/ui/ToolBar.h"

#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "FlowLayout.h"
#include "sw/core/Text.h"
#include "sw/ui/Actions.h"
#include "sw/ui/ImageList.h"
#include "sw/ui/QtText.h"

namespace sw {

TToolButton::TToolButton(TToolBar& bar, const std::string& name, TToolButtonStyle style)
    : QToolButton(bar.band_), bar_(bar), style_(style) {
  setObjectName(ui::ToQ(name));
  setAutoRaise(true);
  setToolButtonStyle(bar.showCaptions_ ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  if (IsSeparator()) {
    setEnabled(false);
    setFocusPolicy(Qt::NoFocus);
  }
}

void TToolButton::SetAction(TAction* action) {
  if (action_ != nullptr) disconnect(action_, nullptr, this, nullptr);
  action_ = action;
  if (action_ != nullptr) {
    // The default action makes a click trigger the action and gives the button its text and icon.
    setDefaultAction(action_);
    connect(action_, &QAction::changed, this, &TToolButton::Update);
    // When the action is destroyed, the button updates again so it shows as a button without an
    // action.
    connect(action_, &QObject::destroyed, this, [this] {
      action_ = nullptr;
      Update();
    });
  }
  Update();
}

void TToolButton::SetDropDownMenu(QMenu* menu) {
  setMenu(menu);
  // In this mode the main part triggers and the arrow opens the menu.
  setPopupMode(QToolButton::MenuButtonPopup);
}

void TToolButton::SetShown(bool shown) {
  shown_ = shown;
  Update();
}

bool TToolButton::IsVisibleOnBar() const {
  return shown_ && (action_ == nullptr || action_->isVisible());
}

void TToolButton::Update() {
  // A button takes the action's hint, or its caption when the hint is empty.
  if (action_ != nullptr) setToolTip(action_->statusTip().isEmpty() ? action_->text() : action_->statusTip());
  const bool show = IsVisibleOnBar();
  const int width = sizeHint().width();
  // Relayout runs only when visibility or width actually changed, so routine action updates do not
  // re-layout the bar each time.
  if (show == isHidden() || width != width_) {
    width_ = width;
    setVisible(show);
    updateGeometry();
    bar_.Relayout();
  }
}

QSize TToolButton::sizeHint() const {
  if (IsSeparator()) return {bar_.SeparatorWidth(), bar_.ButtonHeight()};
  // A caption wider than the bar's buttons widens its own button (with a little room at both sides and the
  // arrow of a drop-down button), so that no caption is cut.
  int width = bar_.ButtonWidth();
  if (bar_.ShowCaptions() && !text().isEmpty()) {
    // The 8 pixels leave 4 at each side. For example, a 60-pixel caption on 50-pixel buttons
    // widens its button to 68, plus the arrow's width for a drop-down.
    int needed = fontMetrics().horizontalAdvance(text()) + 8;
    if (popupMode() == QToolButton::MenuButtonPopup)
      needed += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
    width = std::max(width, needed);
  }
  return {width, bar_.ButtonHeight()};
}

void TToolButton::paintEvent(QPaintEvent* event) {
  if (!IsSeparator()) return QToolButton::paintEvent(event);
  QPainter p(this);
  QStyleOption opt;
  opt.initFrom(this);
  opt.state |= QStyle::State_Horizontal;
  // The line is drawn inset 4 pixels at the top and the bottom.
  opt.rect = rect().adjusted(0, 4, 0, -4);
  style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &opt, &p, this);
}

TToolBar::TToolBar(QWidget* parent, const std::string& name) : QToolBar(parent) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
  setMovable(false);
  setFloatable(false);
  band_ = new QWidget(this);  // put into the bar below, which then owns it
  band_->setObjectName("band");
  band_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Relayout does nothing until this layout exists.
  layout_ = new ui::FlowLayout(band_);  // owned by the band
  addWidget(band_);
  Relayout();
}

TToolButton& TToolBar::AddButton(const std::string& name, TAction* action, TToolButtonStyle style) {
  auto* button = new TToolButton(*this, name, style);  // child of the band
  layout_->addWidget(button);
  buttons_.push_back(button);
  if (action != nullptr) button->SetAction(action);
  Relayout();
  return *button;
}

TToolButton& TToolBar::AddSeparator(const std::string& name, bool shown) {
  TToolButton& sep = AddButton(name, nullptr, TToolButtonStyle::tbsSeparator);
  sep.SetShown(shown);
  return sep;
}

TToolButton* TToolBar::FindButton(const std::string& name) const {
  for (TToolButton* b : buttons_)
    if (SameText(ui::FromQ(b->objectName()), name)) return b;
  return nullptr;
}

void TToolBar::SetRowCount(int rows) {
  // Any value of 2 or more gives two rows and anything else gives one, so 3 becomes 2 and 0
  // becomes 1.
  rows_ = rows >= 2 ? 2 : 1;
  Relayout();
}

void TToolBar::SetButtonSize(int width, int height) {
  buttonWidth_ = width;
  buttonHeight_ = height;
  // Buttons read the bar's size in sizeHint, so each one must tell the layout that its hint
  // changed.
  for (TToolButton* b : buttons_) b->updateGeometry();
  Relayout();
}

void TToolBar::SetShowCaptions(bool show) {
  showCaptions_ = show;
  for (TToolButton* b : buttons_) {
    b->setToolButtonStyle(show ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    b->updateGeometry();
  }
  Relayout();
}

void TToolBar::SetImages(TImageList* images) {
  // A null list leaves the icon size as it was, but buttons are still set to the bar's current
  // size.
  if (images != nullptr) setIconSize(images->Size());
  for (TToolButton* b : buttons_) b->setIconSize(iconSize());
}

void TToolBar::HideExtraSeparators() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    TToolButton* b = buttons_[i];
    // For example, [A, sep1, sep2, B, sep3] hides sep1 because the next visible button is sep2,
    // and hides sep3 because nothing visible follows it. The result is A, sep2, B. A leading
    // separator stays.
    if (!b->IsSeparator() || !b->IsVisibleOnBar()) continue;
    const TToolButton* next = nullptr;
    for (std::size_t k = i + 1; k < buttons_.size() && next == nullptr; ++k)
      if (buttons_[k]->IsVisibleOnBar()) next = buttons_[k];
    if (next == nullptr || next->IsSeparator()) b->SetShown(false);
  }
}

void TToolBar::Arrange() {
  HideExtraSeparators();
  Relayout();
}

void TToolBar::Relayout() {
  if (layout_ == nullptr) return;
  layout_->SetWrap(rows_ > 1);
  // The band's height is fixed at rows times button height, for example 2 × 24 = 48.
  const int height = rows_ * buttonHeight_;
  band_->setFixedHeight(height);
  layout_->invalidate();
  layout_->activate();
  updateGeometry();
}

}  // namespace sw
