// Steps that work the form as a user does: open it, trigger actions and buttons, fill in controls, select
// grid rows, answer message boxes, take screenshots, wait and close.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QThread>

#include "HostWindow.h"
#include "Steps.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw::host {

namespace {

void Open(ScriptContext& ctx, const Words& w) {
  // FUNCODE and TAG are optional; a missing TAG gives 0.
  ctx.Host().OpenFactory(w[1], w.size() > 2 ? w[2] : std::string(), w.size() > 3 ? ToInt(w[3], "tag") : 0);
}

// An action of the form (or an item of the open pop-up menu), else a button of the form, as a click does.
void Act(ScriptContext& ctx, const Words& w) {
  // Actions come first, so items of the open pop-up menu can be triggered by name; a disabled
  // action raises, since trigger would do nothing.
  if (QAction* act = ctx.FindAction(w[1])) {
    if (!act->isEnabled()) throw Error("action " + w[1] + " is disabled");
    act->trigger();
    return;
  }
  // qobject_cast of a null pointer yields null, so a missing control and a control that is not a
  // button give the same error.
  auto* button = qobject_cast<QAbstractButton*>(ctx.FindWidget(w[1]));
  if (button == nullptr) throw Error("no action named " + w[1] + " (nor a button)");
  if (!button->isEnabled()) throw Error("button " + w[1] + " is disabled");
  button->click();
}

void Set(ScriptContext& ctx, const Words& w) {
  QWidget* widget = ctx.FindWidget(w[1]);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // An exact item text is tried first; an editable combo box also takes a text that is not in
    // its list.
    const int i = combo->findText(ui::ToQ(w[2]));
    if (i >= 0) {
      combo->setCurrentIndex(i);
      emit combo->activated(i);  // as a user's choice does (data-aware combo boxes write on it)
    } else if (combo->isEditable()) {
      combo->setEditText(ui::ToQ(w[2]));
    } else {
      throw Error("combo box " + w[1] + " has no item \"" + w[2] + "\"");
    }
  } else if (auto* date = qobject_cast<QDateEdit*>(widget)) {
    // Only the ISO form YYYY-MM-DD is accepted.
    const QDate d = QDate::fromString(ui::ToQ(w[2]), Qt::ISODate);
    if (!d.isValid()) throw Error("'" + w[2] + "' is not a date (YYYY-MM-DD)");
    date->setDate(d);
  } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    // "1" or "true" in any case checks the box; every other text unchecks it.
    check->setChecked(w[2] == "1" || SameText(w[2], "true"));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(ui::ToQ(w[2]));
    // setText does not emit editingFinished, so the signal is sent by hand for controls that act
    // on the finished edit.
    emit edit->editingFinished();
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
    memo->setPlainText(ui::ToQ(w[2]));
  } else {
    throw Error("no edit, combo box, date edit or check box named " + w[1]);
  }
}

void Select(ScriptContext& ctx, const Words& w) {
  QTableView& grid = ctx.Grid(w[1]);
  const int row = ToInt(w[2], "row");
  QAbstractItemModel* m = grid.model();
  if (row < 0 || row >= m->rowCount()) throw Error("grid row " + IntToStr(row) + " does not exist");
  // ClearAndSelect with Rows selects the whole row and makes its first column current, as a click
  // on the row does.
  grid.selectionModel()->setCurrentIndex(m->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The comparison ignores case; any other word raises sw::Error.
QMessageBox::StandardButton ButtonOf(const std::string& s) {
  if (SameText(s, "yes")) return QMessageBox::Yes;
  if (SameText(s, "no")) return QMessageBox::No;
  if (SameText(s, "ok")) return QMessageBox::Ok;
  if (SameText(s, "cancel")) return QMessageBox::Cancel;
  throw Error("answer must be yes, no, ok or cancel, not '" + s + "'");
}

void Shot(ScriptContext& ctx, const Words& w) {
  if (ctx.ShotsDir().empty()) return;  // no --shots given: screenshots are skipped
  Pump();
  QWidget& form = ctx.Form();
  const QString file = QDir(ui::ToQ(ctx.ShotsDir())).filePath(ui::ToQ(w[1]) + ".png");
  if (!form.grab().save(file)) throw Error("cannot write " + ui::FromQ(file));
  // The paths recorded here are what ScriptRunner::Shots returns.
  ctx.Shots().push_back(ui::FromQ(file));
}

void Wait(ScriptContext&, const Words& w) {
  QElapsedTimer t;
  t.start();
  const int ms = ToInt(w[1], "time");
  // Events keep being processed while waiting, in slices of up to 10 ms with 5 ms sleeps between
  // them; a time of 0 or less returns at once.
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

}  // namespace

std::vector<StepDef> FormSteps() {
  return {
      {"open", 2, "open EXPORT [FUNCODE [TAG]]", Open},
      {"action", 2, "action NAME", Act},
      {"set", 3, "set NAME TEXT", Set},
      {"select", 3, "select GRID ROW", Select},
      {"answer", 2, "answer yes|no|ok|cancel",
       [](ScriptContext& ctx, const Words& w) { ctx.Driver().PushButton(ButtonOf(w[1])); }},
      {"shot", 2, "shot NAME", Shot},
      {"close", 1, "close", [](ScriptContext& ctx, const Words&) { ctx.Form().close(); }},
      {"wait", 2, "wait MS", Wait},
  };
}

}  // namespace sw::host
