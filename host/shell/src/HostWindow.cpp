/*
 * Builds the host's main window, with one menu entry per module factory, opens the forms those
 * factories return and records what the forms send back. The C callback handed to each factory
 * reaches the window through the file-level instance pointer that the constructor sets, so close
 * notifications land in FormClosed. Copy-data blocks arrive through the receiver that
 * PublishMainHandle registers. The forms are held by QPointer, so a form deleted elsewhere reads
 * as null.
 */
#include "HostWindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "ModuleLibrary.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/hostvars/HostVars.h"
#include "sw/ui/Application.h"
#include "sw/ui/QtText.h"

namespace sw::host {

namespace {
HostWindow* gInstance = nullptr;

// This is a plain C function because the factories take a function pointer; a notification that
// arrives while no window exists is dropped.
extern "C" void HostCloseCallback(std::int32_t tag) {
  if (gInstance != nullptr) gInstance->FormClosed(tag);
}
}  // namespace

HostWindow::HostWindow(TApplication& app, ModuleLibrary* module) : app_(app), module_(module) {
  setObjectName("HostWindow");
  setWindowTitle(QString::fromUtf8("Norvik商业"));
  resize(900, 600);
  QMenu* menu = menuBar()->addMenu(QString::fromUtf8("用户管理"));
  menu->setObjectName("mnuModule");
  for (const auto& e : kFactoryExports) {
    QAction* act = menu->addAction(ui::ToQ(e.Caption));
    act->setObjectName(e.Name);
    // Without a module the entries stay disabled; OpenFactory would raise in that case anyway.
    act->setEnabled(module_ != nullptr);
    const std::string name = e.Name;
    // The name is captured by value because e is the loop variable. An exception from the factory
    // becomes a status-bar message instead of leaving the Qt slot.
    connect(act, &QAction::triggered, this, [this, name] {
      try {
        OpenFactory(name);
      } catch (const std::exception& ex) {
        statusBar()->showMessage(ui::ToQ(ex.what()));
      }
    });
  }
  status_ = new QLabel(statusBar());  // owned by the status bar once added
  status_->setObjectName("HostStatus");
  statusBar()->addWidget(status_, 1);
  // The most recently constructed window replaces any earlier one as the callback target.
  gInstance = this;
}

HostWindow::~HostWindow() {
  // The copy-data receiver is unregistered only when PublishMainHandle registered one, so its
  // lambda cannot call into a destroyed window.
  if (mainHandle_ != 0) SetCopyDataReceiver(0, nullptr);
  // The forms go before the module does; their close notifications still reach us.
  for (auto& f : forms_) delete f.data();
  // The pointer is cleared only when this window is still the target, so a newer window's
  // registration survives.
  if (gInstance == this) gInstance = nullptr;
}

HostWindow* HostWindow::Instance() {
  return gInstance;
}

QMainWindow* HostWindow::OpenFactory(const std::string& exportName, const std::string& funCode,
                                     std::int64_t tag) {
  if (module_ == nullptr) throw Error("没有加载模块");
  TFormFactory factory = module_->Factory(exportName);
  // The factory receives the application object and the close callback.
  QMainWindow* form = factory(&app_, &HostCloseCallback);
  if (form == nullptr) throw Error(exportName + " returned no form");
  form->setProperty("FunCode", ui::ToQ(funCode));
  form->setProperty("Tag", static_cast<qlonglong>(tag));
  // Forms are kept in opening order, which CurrentForm relies on.
  forms_.emplace_back(form);
  form->show();
  form->raise();
  form->activateWindow();
  return form;
}

QMainWindow* HostWindow::CurrentForm() const {
  // Walks from the newest entry backwards and skips forms that have already been destroyed.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
    if (!it->isNull()) return it->data();
  return nullptr;
}

void HostWindow::PublishMainHandle() {
  mainHandle_ = static_cast<std::int64_t>(winId());
  // Zero means "not published" to the destructor, so a window id of 0 is stored as 1.
  if (mainHandle_ == 0) mainHandle_ = 1;
  SetStringByName("MainHandle", IntToStr(mainHandle_));
  SetCopyDataReceiver(mainHandle_, [this](std::int64_t sender, std::uint32_t kind, const std::string& data) {
    ReceiveCopyData(sender, kind, data);
  });
}

void HostWindow::ReceiveCopyData(std::int64_t, std::uint32_t, const std::string& data) {
  // The block is a zero-terminated text.
  const std::string text = data.substr(0, data.find('\0'));
  copyData_.push_back(text);
  status_->setText(ui::ToQ(text));
}

void HostWindow::FormClosed(std::int32_t tag) {
  closedTags_.push_back(tag);
  status_->setText(QString::fromUtf8("窗口已关闭: ") + QString::number(tag));
}

std::string HostWindow::StatusText() const {
  return ui::FromQ(status_->text());
}

}  // namespace sw::host
