/*
 * A tab widget whose pages are TTabSheet widgets. A sheet looks up its own index on each call, so
 * its caption and visibility follow reordering and fall back to defaults once it leaves the
 * control. Every current-page change passes through CurrentChanged. Changes from a tab click or
 * SelectPage ask OnChanging first and can be refused, while AddPage and SetActivePageIndex set
 * byCode_ so that they are never refused. OnChange runs after each accepted change.
 */
#include "sw/ui/PageControl.h"

#include "sw/core/Text.h"
#include "sw/ui/Application.h"
#include "sw/ui/QtText.h"

namespace sw {

TTabSheet::TTabSheet(TPageControl& control, const std::string& name, const std::string& caption)
    : QWidget(&control), control_(control) {
  setObjectName(ui::ToQ(name));
  // The caption is also kept as the window title, so it survives while the sheet is not in a tab.
  setWindowTitle(ui::ToQ(caption));
}

std::string TTabSheet::Caption() const {
  const int i = PageIndex();
  return i >= 0 ? ui::FromQ(control_.tabText(i)) : std::string();
}

void TTabSheet::SetCaption(const std::string& caption) {
  setWindowTitle(ui::ToQ(caption));
  if (const int i = PageIndex(); i >= 0) control_.setTabText(i, ui::ToQ(caption));
}

bool TTabSheet::TabVisible() const {
  const int i = PageIndex();
  return i >= 0 && control_.isTabVisible(i);
}

void TTabSheet::SetTabVisible(bool visible) {
  if (const int i = PageIndex(); i >= 0) control_.setTabVisible(i, visible);
}

int TTabSheet::PageIndex() const {
  return control_.indexOf(const_cast<TTabSheet*>(this));
}

TPageControl::TPageControl(QWidget* parent, const std::string& name) : QTabWidget(parent) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
  connect(this, &QTabWidget::currentChanged, this, &TPageControl::CurrentChanged);
}

TTabSheet& TPageControl::AddPage(const std::string& name, const std::string& caption) {
  auto* sheet = new TTabSheet(*this, name, caption);  // the control owns its pages
  // Adding the first tab makes it current and fires currentChanged. The flag keeps that change
  // from asking OnChanging.
  byCode_ = true;
  addTab(sheet, ui::ToQ(caption));
  byCode_ = false;
  return *sheet;
}

TTabSheet* TPageControl::Page(int index) const {
  return qobject_cast<TTabSheet*>(widget(index));
}

TTabSheet* TPageControl::FindPage(const std::string& name) const {
  for (int i = 0; i < count(); ++i)
    if (TTabSheet* p = Page(i); p != nullptr && SameText(ui::FromQ(p->objectName()), name)) return p;
  return nullptr;
}

TTabSheet* TPageControl::ActivePage() const {
  // When the tracked index names no page, widget() gives null and so does the cast.
  return Page(active_);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page == nullptr) return;
  SetActivePageIndex(indexOf(page));
}

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= count()) return;
  byCode_ = true;
  setCurrentIndex(index);
  byCode_ = false;
}

bool TPageControl::SelectPage(TTabSheet* page) {
  if (page == nullptr || indexOf(page) < 0) return false;
  // The return value is false when OnChanging refused, because the refusal has already put the old
  // page back.
  setCurrentIndex(indexOf(page));  // as a tab click: OnChanging is asked
  return ActivePage() == page;
}

// Qt reports a change after it happened; the control keeps its own active index, so that OnChanging sees
// the old page and a refusal can put the old page back before anything else notices.
void TPageControl::CurrentChanged(int index) {
  // The reverting_ flag stops the handler from re-entering through its own setCurrentIndex, and
  // equal indexes filter out that echo.
  if (reverting_ || index == active_) return;
  // There is nothing to ask about when no valid old page exists, for example before the first page
  // is active.
  if (!byCode_ && active_ >= 0 && active_ < count() && OnChanging) {
    bool allow = true;
    try {
      OnChanging(*this, allow);
    } catch (...) {
      // A handler that throws counts as a refusal.
      allow = false;
      TApplication::HandleException();
    }
    if (!allow) {
      reverting_ = true;
      setCurrentIndex(active_);
      reverting_ = false;
      return;
    }
  }
  active_ = index;
  if (OnChange) {
    try {
      OnChange(*this);
    } catch (...) {
      TApplication::HandleException();
    }
  }
}

}  // namespace sw
