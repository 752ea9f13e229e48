#include "ScriptContext.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>

#include "HostWindow.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/ui/DBGridModel.h"
#include "sw/ui/QtText.h"

namespace sw::host {

namespace {

// The object of that name among `root` and its children, of type T.
template <typename T>
T* Named(QObject& root, const std::string& name) {
  if (ui::FromQ(root.objectName()) == name) {
    if (auto* self = qobject_cast<T*>(&root)) return self;
  }
  return root.findChild<T*>(ui::ToQ(name));
}

// An action of the menu or of its sub-menus by name (items may be actions the menu does not own).
QAction* MenuAction(QMenu& menu, const std::string& name) {
  for (QAction* a : menu.actions()) {
    if (ui::FromQ(a->objectName()) == name) return a;
    if (a->menu() != nullptr)
      if (QAction* sub = MenuAction(*a->menu(), name)) return sub;
  }
  return nullptr;
}

}  // namespace

ScriptContext::ScriptContext(HostWindow& host, ui::ScriptedModalDriver& driver, std::string shotsDir)
    : host_(host), driver_(driver), shotsDir_(std::move(shotsDir)) {}

QWidget& ScriptContext::Form() const {
  if (!modals_.empty()) return ModalForm();
  QWidget* form = host_.CurrentForm();
  if (form == nullptr) throw Error("no form is open");
  return *form;
}

QWidget& ScriptContext::ModalForm() const {
  if (modals_.empty()) throw Error("no modal form is being driven");
  if (modals_.back().isNull()) throw Error("the modal form is gone");
  return *modals_.back();
}

void ScriptContext::SetOpenPopup(QMenu* menu) {
  if (!popup_.isNull() && popup_ != menu) popup_->hide();
  popup_ = menu;
}

QAction* ScriptContext::FindAction(const std::string& name) const {
  if (QAction* a = Named<QAction>(Form(), name)) return a;
  if (!popup_.isNull()) return MenuAction(*popup_, name);
  return nullptr;
}

QWidget* ScriptContext::FindWidget(const std::string& name) const {
  return Named<QWidget>(Form(), name);
}

// The module's grids are reached through the Qt classes they derive from: the host and the module each carry
// their own copy of the grid class, so a cast to it would not recognise the module's objects.
QTableView& ScriptContext::Grid(const std::string& name) const {
  auto* grid = Named<QTableView>(Form(), name);
  if (grid == nullptr || grid->model() == nullptr) throw Error("no grid named " + name);
  return *grid;
}

void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

int ToInt(const std::string& s, const char* what) {
  const auto v = TryStrToInt64(s);
  if (!v) throw Error(std::string(what) + " '" + s + "' is not a number");
  return static_cast<int>(*v);
}

void Expect(const std::string& what, const std::string& actual, const std::string& wanted) {
  if (actual != wanted) throw Error(what + ": expected \"" + wanted + "\", got \"" + actual + "\"");
}

int GridColumn(const QAbstractItemModel& model, const std::string& column) {
  int col = -1;
  if (const auto n = TryStrToInt64(column); n) {
    col = static_cast<int>(*n);
  } else {
    for (int c = 0; c < model.columnCount(); ++c)
      if (SameText(ui::FromQ(model.headerData(c, Qt::Horizontal, kFieldNameRole).toString()), column))
        col = c;
  }
  if (col < 0 || col >= model.columnCount()) throw Error("the grid has no column " + column);
  return col;
}

}  // namespace sw::host
