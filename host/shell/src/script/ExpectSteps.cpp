// Expectations about what the form in front shows: its caption, status panels, message boxes, grid cells,
// close notifications, the state of its actions and controls, and the items of its lists.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <algorithm>

#include "HostWindow.h"
#include "Steps.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw::host {

namespace {

// Panels of a form's status bar, left to right.
std::vector<QLabel*> StatusPanels(QWidget& form) {
  // Only labels visible within the bar count, and they are sorted by x so that panel 0 is the
  // leftmost; a form without a status bar has no panels.
  std::vector<QLabel*> panels;
  auto* bar = form.findChild<QStatusBar*>();
  if (bar == nullptr) return panels;
  for (QLabel* l : bar->findChildren<QLabel*>())
    if (l->isVisibleTo(bar)) panels.push_back(l);
  std::sort(panels.begin(), panels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
  return panels;
}

void Status(ScriptContext& ctx, const Words& w) {
  const auto panels = StatusPanels(ctx.Form());
  // Panels count from 0; w[2] is the panel and w[3] the expected text, as in expect status 0 TEXT.
  const int panel = ToInt(w[2], "panel");
  if (panel < 0 || static_cast<std::size_t>(panel) >= panels.size())
    throw Error("the form has no status panel " + w[2]);
  Expect("status panel " + w[2], ui::FromQ(panels[static_cast<std::size_t>(panel)]->text()), w[3]);
}

void Cell(ScriptContext& ctx, const Words& w) {
  QAbstractItemModel* m = ctx.Grid(w[2]).model();
  const int row = ToInt(w[3], "row");
  const int col = GridColumn(*m, w[4]);
  // The row is checked before the index is built, so a wrong row raises a readable error instead
  // of reading an invalid index.
  if (row < 0 || row >= m->rowCount()) throw Error("grid row " + IntToStr(row) + " does not exist");
  // The comparison uses the display text, which is what the grid shows.
  Expect("cell", ui::FromQ(m->data(m->index(row, col), Qt::DisplayRole).toString()), w[5]);
}

// Enabled or visible state of an action (or menu item) or a control of the form in front.
void State(ScriptContext& ctx, const Words& w) {
  // The step's second word is the state (enabled, disabled, visible or hidden), because each state
  // is registered as its own "expect STATE" step.
  const std::string& state = w[1];
  const std::string& name = w[2];
  bool enabled = false;
  bool visible = false;
  // Actions are searched first, so when an action and a control share a name, the action wins.
  if (QAction* act = ctx.FindAction(name)) {
    enabled = act->isEnabled();
    visible = act->isVisible();
  } else if (QWidget* widget = ctx.FindWidget(name)) {
    QWidget& form = ctx.Form();
    enabled = widget->isEnabled();
    // A control's visibility is judged relative to the form, so it counts as visible even while
    // the form itself is hidden; the form uses its own visibility.
    visible = widget == &form ? form.isVisible() : widget->isVisibleTo(&form);
  } else {
    throw Error("no action or control named " + name);
  }
  // For example, expect hidden X gives wanted = false and compares visibility; if X is visible,
  // the error reads "X is visible, expected hidden".
  const bool wanted = state == "enabled" || state == "visible";
  const bool actual = state == "enabled" || state == "disabled" ? enabled : visible;
  if (actual != wanted) {
    const char* is = state == "enabled" || state == "disabled" ? (enabled ? "enabled" : "disabled")
                                                               : (visible ? "visible" : "hidden");
    throw Error(name + " is " + is + ", expected " + state);
  }
}

// The texts a combo box offers, or the rows (first column) of a list.
std::vector<std::string> Items(QWidget& widget, const std::string& name) {
  std::vector<std::string> items;
  if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
    for (int i = 0; i < combo->count(); ++i) items.push_back(ui::FromQ(combo->itemText(i)));
  } else if (auto* view = qobject_cast<QAbstractItemView*>(&widget); view != nullptr && view->model()) {
    for (int r = 0; r < view->model()->rowCount(); ++r)
      items.push_back(ui::FromQ(view->model()->index(r, 0).data(Qt::DisplayRole).toString()));
  } else {
    throw Error(name + " is neither a combo box nor a list");
  }
  return items;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string s;
  // For example, the items a and b give ["a", "b"], and no items give [].
  for (const auto& i : items) s += (s.empty() ? "\"" : ", \"") + i + "\"";
  return "[" + s + "]";
}

void ItemList(ScriptContext& ctx, const Words& w) {
  QWidget* widget = ctx.FindWidget(w[2]);
  if (widget == nullptr) throw Error("no control named " + w[2]);
  // Every word after the name is an expected item; with none given, the control must offer no
  // items.
  const std::vector<std::string> wanted(w.begin() + 3, w.end());
  const std::vector<std::string> actual = Items(*widget, w[2]);
  // Count, texts and order must all match.
  if (actual != wanted)
    throw Error("items of " + w[2] + ": expected " + Joined(wanted) + ", got " + Joined(actual));
}

}  // namespace

std::vector<StepDef> ExpectSteps() {
  // The number after each name is the least number of words, "expect" included; for example,
  // expect cell needs all six.
  return {
      {"expect caption", 3, "expect caption TEXT",
       [](ScriptContext& ctx, const Words& w) {
         Expect("caption", ui::FromQ(ctx.Form().windowTitle()), w[2]);
       }},
      {"expect hoststatus", 3, "expect hoststatus TEXT",
       [](ScriptContext& ctx, const Words& w) { Expect("host status", ctx.Host().StatusText(), w[2]); }},
      {"expect message", 3, "expect message TEXT",
       [](ScriptContext& ctx, const Words& w) {
         // The driven modal forms are among the windows shown: the last message box is the last with a text.
         const auto& shown = ctx.Driver().Shown();
         // The search runs from the newest window backwards. A window counts as a message box when
         // it carries a text or is a QMessageBox, so a box with an empty text still matches.
         auto box = std::find_if(shown.rbegin(), shown.rend(), [](const ui::ShownWindow& s) {
           return !s.text.empty() || s.className == "QMessageBox";
         });
         if (box == shown.rend()) throw Error("no message box was shown");
         Expect("message", box->text, w[2]);
       }},
      {"expect status", 4, "expect status PANEL TEXT", Status},
      {"expect cell", 6, "expect cell GRID ROW COLUMN TEXT", Cell},
      {"expect closed", 3, "expect closed TAG",
       [](ScriptContext& ctx, const Words& w) {
         const auto& tags = ctx.Host().ClosedTags();
         // Only the most recent close notification is compared.
         if (tags.empty()) throw Error("no form has notified its close");
         Expect("closed tag", IntToStr(tags.back()), w[2]);
       }},
      {"expect enabled", 3, "expect enabled NAME", State},
      {"expect disabled", 3, "expect disabled NAME", State},
      {"expect visible", 3, "expect visible NAME", State},
      {"expect hidden", 3, "expect hidden NAME", State},
      {"expect items", 3, "expect items NAME [TEXT ...]", ItemList},
  };
}

}  // namespace sw::host
