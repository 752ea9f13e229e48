/*
 * Menu items that mirror a TAction: an item copies the action's text, icon, shortcut, tip, enabled
 * and visible state on each change, and runs the action when triggered. TPopupMenu builds items,
 * separators and submenus as its own children and records the widget it was opened for. Before
 * showing, it emits Popup, which passes that widget on to each submenu.
 */
#include "sw/ui/PopupMenu.h"

#include "sw/core/Text.h"
#include "sw/ui/Actions.h"
#include "sw/ui/QtText.h"

namespace sw {

TMenuItem::TMenuItem(QObject* parent, const std::string& name, TAction* action) : QAction(parent) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
  connect(this, &QAction::triggered, this, [this] {
    if (action_ != nullptr) action_->Execute();
  });
  SetAction(action);
}

void TMenuItem::SetAction(TAction* action) {
  // Disconnecting every link from the old action stops its change and destroy signals from
  // touching this item.
  if (action_ != nullptr) disconnect(action_, nullptr, this, nullptr);
  action_ = action;
  if (action_ != nullptr) {
    connect(action_, &QAction::changed, this, &TMenuItem::Follow);
    // Clearing the pointer on destruction keeps the trigger handler from calling a deleted action.
    connect(action_, &QObject::destroyed, this, [this] { action_ = nullptr; });
    Follow();
  }
}

void TMenuItem::Follow() {
  setText(action_->text());
  setIcon(action_->icon());
  setShortcut(action_->shortcut());
  // Limiting the item's shortcut to its widget avoids clashing with the same shortcut on the
  // action.
  setShortcutContext(Qt::WidgetShortcut);  // the action itself owns the shortcut
  setStatusTip(action_->statusTip());
  setEnabled(action_->isEnabled());
  setVisible(action_->isVisible());
}

std::string TMenuItem::Caption() const {
  return ui::FromQ(text());
}

void TMenuItem::SetCaption(const std::string& caption) {
  setText(ui::ToQ(caption));
}

TPopupMenu::TPopupMenu(QWidget* parent, const std::string& name) : QMenu(parent) {
  if (!name.empty()) setObjectName(ui::ToQ(name));
}

TMenuItem& TPopupMenu::AddItem(const std::string& name, TAction* action, const std::string& caption) {
  auto* item = new TMenuItem(this, name, action);  // child of the menu
  // With an action, the caption comes from the action through Follow, and the argument is ignored.
  if (action == nullptr) item->SetCaption(caption);
  addAction(item);
  return *item;
}

TMenuItem& TPopupMenu::AddSeparator(const std::string& name) {
  TMenuItem& item = AddItem(name);
  item.setSeparator(true);
  return item;
}

TPopupMenu& TPopupMenu::AddSubMenu(const std::string& itemName, TAction* action, const std::string& caption) {
  TMenuItem& item = AddItem(itemName, action, caption);
  auto* sub = new TPopupMenu(this, itemName + "Menu");  // child of this menu
  item.setMenu(sub);
  // Each time this menu pops up, the submenu receives the same component.
  connect(this, &TPopupMenu::Popup, sub, [sub, this] { sub->SetPopupComponent(PopupComponent()); });
  return *sub;
}

TMenuItem* TPopupMenu::FindItem(const std::string& name) const {
  // findChildren searches recursively, so items inside submenus are found too. The first name that
  // matches by SameText wins.
  for (TMenuItem* item : findChildren<TMenuItem*>())
    if (SameText(ui::FromQ(item->objectName()), name)) return item;
  return nullptr;
}

void TPopupMenu::PopupFor(QWidget* component, const QPoint& globalPos) {
  component_ = component;
  // The signal fires before the menu shows, so handlers can adjust items and submenus receive the
  // component first.
  emit Popup(this);
  popup(globalPos);
}

void TPopupMenu::Attach(QWidget* component) {
  if (component == nullptr) return;
  component->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(component, &QWidget::customContextMenuRequested, this,
          [this, component](const QPoint& pos) { PopupFor(component, component->mapToGlobal(pos)); });
}

}  // namespace sw
