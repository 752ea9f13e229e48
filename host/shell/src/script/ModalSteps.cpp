// Driving the modal forms the module opens: `modal` hands the next modal window to the script's following
// lines (the runner runs them while the window is open), and `ok` or `cancel` closes it.
#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>

#include "Steps.h"
#include "sw/core/Error.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw::host {

namespace {

// The modal results of forms that are not dialogs, as the module's forms use them.
constexpr int kModalResultOk = 1;
constexpr int kModalResultCancel = 2;

void Arm(ScriptContext& ctx, const Words&) {
  if (!ctx.DriveModal) throw Error("modal forms can only be driven from a script");
  ctx.Driver().Push(ctx.DriveModal);
}

// Closes the driven modal form with OK or Cancel: with a button named, by clicking it; else by the OK or
// Cancel button of a dialog's button box, by the dialog's accept or reject, or by the form's modal result.
void Close(ScriptContext& ctx, const Words& w) {
  const bool ok = w[0] == "ok";
  QWidget& form = ctx.ModalForm();
  const QPointer<QWidget> guard(&form);  // a form that frees itself when closed may be gone after the click
  const std::string name = ui::FromQ(form.objectName());
  if (w.size() > 1) {
    auto* button = form.findChild<QAbstractButton*>(ui::ToQ(w[1]));
    if (button == nullptr) throw Error("the modal form has no button named " + w[1]);
    if (!button->isEnabled()) throw Error("button " + w[1] + " is disabled");
    button->click();
  } else if (auto* dialog = qobject_cast<QDialog*>(&form)) {
    QPushButton* button = nullptr;
    if (auto* box = dialog->findChild<QDialogButtonBox*>())
      button = box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    if (button != nullptr)
      button->click();
    else if (ok)
      dialog->accept();
    else
      dialog->reject();
  } else {
    form.setProperty("ModalResult", ok ? kModalResultOk : kModalResultCancel);
    form.hide();
  }
  Pump();
  if (!guard.isNull() && guard->isVisible()) throw Error("the modal form " + name + " is still open");
}

}  // namespace

std::vector<StepDef> ModalSteps() {
  return {
      {"modal", 1, "modal", Arm},
      {"ok", 1, "ok [BUTTON]", Close},
      {"cancel", 1, "cancel [BUTTON]", Close},
  };
}

}  // namespace sw::host
