/*
 * Holds the process-wide application object: it keeps a list of top-level forms, answers which
 * form is active, reports the executable path and the program directory, and shows message boxes.
 * Forms are held through QPointer, so a form deleted elsewhere drops out of every query, but the
 * list itself is pruned only when a form is added. MessageBox turns classic flag bits into a Qt
 * box parented on the active form, runs it through ui::RunModal and turns the pressed button back
 * into an id code. HandleException rethrows the current exception to sort it, so it may only be
 * called from inside a catch block. The single global instance is set with SetApplication and read
 * with Application.
 */
#include "sw/ui/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

#include "sw/core/Error.h"
#include "sw/core/MessageSink.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw {

namespace {
TApplication* gApplication = nullptr;

// Only the button bits of flags choose the buttons. Any value other than OK/Cancel or Yes/No, zero
// included, gives a single OK button.
QMessageBox::StandardButtons ButtonsOf(int flags) {
  switch (flags & mb::kButtonMask) {
    case mb::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case mb::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    default:
      return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(int flags) {
  switch (flags & mb::kIconMask) {
    case mb::kIconStop:
      return QMessageBox::Critical;
    case mb::kIconQuestion:
      return QMessageBox::Question;
    case mb::kIconExclamation:
      return QMessageBox::Warning;
    case mb::kIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// Turns the Qt button returned by the modal run back into a classic id. Any other value, such as
// the result of closing the box without pressing a button, counts as Cancel.
int ClassicCode(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return id::kOk;
    case QMessageBox::Cancel:
      return id::kCancel;
    case QMessageBox::Yes:
      return id::kYes;
    case QMessageBox::No:
      return id::kNo;
    default:
      return id::kCancel;  // closed without a button
  }
}
}  // namespace

TApplication::TApplication(QObject* parent) : QObject(parent) {
  setObjectName("Application");
}

TApplication::~TApplication() {
  // Delete in reverse order of creation; a form deleting another one is tolerated by QPointer.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) delete it->data();
}

void TApplication::AddForm(QWidget* form) {
  if (form == nullptr) return;
  // Pointers to forms that were already deleted are dropped here, so the list does not keep
  // growing as forms come and go.
  std::erase_if(forms_, [](const QPointer<QWidget>& p) { return p.isNull(); });
  forms_.emplace_back(form);
}

std::vector<QWidget*> TApplication::Forms() const {
  std::vector<QWidget*> out;
  for (const auto& p : forms_)
    if (!p.isNull()) out.push_back(p.data());
  return out;
}

QWidget* TApplication::FindForm(const std::string& objectName) const {
  for (QWidget* f : Forms())
    if (ui::FromQ(f->objectName()) == objectName) return f;
  return nullptr;
}

QWidget* TApplication::ActiveForm() const {
  const auto forms = Forms();
  // Qt's active window counts only if it is one of the registered forms. Otherwise the most
  // recently added visible form is used, and null is returned if no form is visible.
  if (QWidget* active = QApplication::activeWindow()) {
    for (QWidget* f : forms)
      if (f == active) return f;
  }
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if ((*it)->isVisible()) return *it;
  return nullptr;
}

std::string TApplication::ExeName() const {
  return QCoreApplication::instance() != nullptr ? ui::FromQ(QCoreApplication::applicationFilePath()) : "";
}

std::string TApplication::ProgramDir() const {
  // A directory set through SetProgramDir wins. Otherwise the executable's directory is used, or
  // "./" when no Qt application exists, and it always ends with a slash so that file names can be
  // appended directly.
  if (!programDir_.empty()) return programDir_;
  std::string dir = QCoreApplication::instance() != nullptr
                        ? ui::FromQ(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath())
                        : std::string(".");
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void TApplication::SetProgramDir(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  programDir_ = std::move(dir);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  QMessageBox box(IconOf(flags), ui::ToQ(caption), ui::ToQ(text), ButtonsOf(flags), ActiveForm());
  box.setObjectName("MessageBox");
  return ClassicCode(ui::RunModal(box));
}

void TApplication::HandleException() {
  try {
    // Rethrowing the active exception lets the catch clauses sort it. Abort is swallowed silently,
    // while a std::exception or anything else becomes an error box.
    throw;
  } catch (const Abort&) {
  } catch (const std::exception& e) {
    ShowCaptionedBox(MessageKind::Error, e.what(), mb::kOk | mb::kIconStop);
  } catch (...) {
    ShowCaptionedBox(MessageKind::Error, "Unknown error", mb::kOk | mb::kIconStop);
  }
}

TApplication* Application() {
  return gApplication;
}

TApplication* SetApplication(TApplication* app) {
  // The previous instance is returned so that the caller can put it back afterwards.
  TApplication* previous = gApplication;
  gApplication = app;
  return previous;
}

}  // namespace sw
