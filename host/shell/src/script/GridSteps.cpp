// The grids: their pop-up menus (opened as a right click does, so that the form's grid commands act on that
// grid), their footers and their row counts.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>

#include "Steps.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/ui/QtText.h"

namespace sw::host {

namespace {

// The pop-up menu shown last, if one is open.
QMenu* ShownPopup() {
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) return menu;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(w); menu != nullptr && menu->isVisible()) return menu;
  return nullptr;
}

void Popup(ScriptContext& ctx, const Words& w) {
  QTableView& grid = ctx.Grid(w[1]);
  ctx.SetOpenPopup(nullptr);
  QWidget* area = grid.viewport();
  const QPoint at = area->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
  QApplication::sendEvent(area, &event);
  Pump();
  QMenu* menu = ShownPopup();
  if (menu == nullptr) throw Error("grid " + w[1] + " opened no pop-up menu");
  ctx.SetOpenPopup(menu);
}

// An item of the open pop-up menu, else of any menu of the form.
void Menu(ScriptContext& ctx, const Words& w) {
  QAction* item = nullptr;
  if (QMenu* open = ctx.OpenPopup()) {
    item = ctx.FindAction(w[1]);
    if (item != nullptr) {
      ctx.SetOpenPopup(nullptr);  // a chosen item closes the menu
      open->hide();
    }
  } else {
    for (QMenu* menu : ctx.Form().findChildren<QMenu*>())
      for (QAction* a : menu->actions())
        if (ui::FromQ(a->objectName()) == w[1]) item = a;
  }
  if (item == nullptr) throw Error("no menu item named " + w[1]);
  if (!item->isVisible()) throw Error("menu item " + w[1] + " is hidden");
  if (!item->isEnabled()) throw Error("menu item " + w[1] + " is disabled");
  item->trigger();
}

// The footer text of a grid column, asked of the grid by name (the module's grid class is not the host's).
void Footer(ScriptContext& ctx, const Words& w) {
  QTableView& grid = ctx.Grid(w[2]);
  const int col = GridColumn(*grid.model(), w[3]);
  QString text;
  if (!QMetaObject::invokeMethod(&grid, "footerCellText", Qt::DirectConnection, Q_RETURN_ARG(QString, text),
                                 Q_ARG(int, col)))
    throw Error("grid " + w[2] + " has no footer");
  Expect("footer of " + w[3], ui::FromQ(text), w[4]);
}

void Rows(ScriptContext& ctx, const Words& w) {
  const int wanted = ToInt(w[3], "row count");
  Expect("rows of " + w[2], IntToStr(ctx.Grid(w[2]).model()->rowCount()), IntToStr(wanted));
}

}  // namespace

std::vector<StepDef> GridSteps() {
  return {
      {"popup", 2, "popup GRID", Popup},
      {"menu", 2, "menu NAME", Menu},
      {"expect footer", 5, "expect footer GRID COLUMN TEXT", Footer},
      {"expect rows", 4, "expect rows GRID N", Rows},
  };
}

}  // namespace sw::host
