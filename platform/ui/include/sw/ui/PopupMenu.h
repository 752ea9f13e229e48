#pragma once
// Pop-up menus whose items are named and follow actions, and which remember the component they were last
// opened for (the grid commands act on the grid the user right-clicked).
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <string>

#include "sw/ui/Export.h"

namespace sw {

class TAction;

// One named menu item. Bound to an action it shows the action's caption, shortcut, image, enabled and
// visible state and runs the action when chosen; unbound it has its own caption and triggered signal.
class SW_UI_EXPORT TMenuItem : public QAction {
  Q_OBJECT

 public:
  TMenuItem(QObject* parent, const std::string& name, TAction* action = nullptr);
  void SetAction(TAction* action);
  TAction* Action() const { return action_; }
  std::string Caption() const;
  void SetCaption(const std::string& caption);

 private:
  void Follow();
  TAction* action_ = nullptr;
};

class SW_UI_EXPORT TPopupMenu : public QMenu {
  Q_OBJECT

 public:
  explicit TPopupMenu(QWidget* parent = nullptr, const std::string& name = {});

  // Appends an item (bound to an action or with its own caption), a separator, or an item opening a
  // sub-menu. Separators and sub-menus are named items too.
  TMenuItem& AddItem(const std::string& name, TAction* action = nullptr, const std::string& caption = {});
  TMenuItem& AddSeparator(const std::string& name = {});
  TPopupMenu& AddSubMenu(const std::string& itemName, TAction* action = nullptr,
                         const std::string& caption = {});
  // The item of that name in this menu or its sub-menus, or nullptr.
  TMenuItem* FindItem(const std::string& name) const;

  // Opens the menu for a component at a global position (the component is remembered first).
  void PopupFor(QWidget* component, const QPoint& globalPos);
  // Opens the menu whenever the user asks for a context menu on the component.
  void Attach(QWidget* component);
  // The component the menu was last opened for (nullptr before that, or when it is gone).
  QWidget* PopupComponent() const { return component_; }
  void SetPopupComponent(QWidget* component) { component_ = component; }

 signals:
  // Emitted just before the menu opens (the popup component is already set).
  void Popup(sw::TPopupMenu* menu);

 private:
  QPointer<QWidget> component_;
};

}  // namespace sw
