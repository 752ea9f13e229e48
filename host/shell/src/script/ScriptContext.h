#pragma once
// What the steps of a host script work on: the host window, the modal driver, the form in front (a modal form
// being driven, else the form opened last), the pop-up menu a `popup` step opened, and the helpers every step
// group shares to find components by name and compare texts.
#include <QPointer>
#include <QMenu>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QAction;
class QMenu;
class QTableView;

namespace sw::ui {
class ScriptedModalDriver;
}

namespace sw::host {

class HostWindow;

using Words = std::vector<std::string>;

class ScriptContext {
 public:
  ScriptContext(HostWindow& host, ui::ScriptedModalDriver& driver, std::string shotsDir);

  HostWindow& Host() const { return host_; }
  ui::ScriptedModalDriver& Driver() const { return driver_; }
  const std::string& ShotsDir() const { return shotsDir_; }
  std::vector<std::string>& Shots() { return shots_; }

  // The form the steps work on: the modal form being driven, else the form opened last that is still open.
  // Raises sw::Error when there is none.
  QWidget& Form() const;
  // The modal form being driven (raises sw::Error when none is), and the nesting of driven forms.
  QWidget& ModalForm() const;
  void EnterModal(QWidget& form) { modals_.emplace_back(&form); }
  void LeaveModal() { modals_.pop_back(); }
  std::size_t ModalDepth() const { return modals_.size(); }

  // Drives the next modal window with the script's following lines; set by the runner, queued by `modal`.
  std::function<int(QWidget&)> DriveModal;

  // The pop-up menu opened by the last `popup` step while it is open (else nullptr); closes the previous one.
  QMenu* OpenPopup() const { return popup_; }
  void SetOpenPopup(QMenu* menu);

  // Components of the form in front by name: an action or menu item (also of the open pop-up menu), a widget.
  QAction* FindAction(const std::string& name) const;
  QWidget* FindWidget(const std::string& name) const;
  // The grid of that name (a QTableView with a model); raises sw::Error when there is none.
  QTableView& Grid(const std::string& name) const;

 private:
  HostWindow& host_;
  ui::ScriptedModalDriver& driver_;
  std::string shotsDir_;
  std::vector<std::string> shots_;
  std::vector<QPointer<QWidget>> modals_;
  QPointer<QMenu> popup_;
};

// Helpers of the step groups.
void Pump();
int ToInt(const std::string& s, const char* what);
// Raises sw::Error "<what>: expected "<wanted>", got "<actual>"" when the texts differ.
void Expect(const std::string& what, const std::string& actual, const std::string& wanted);
// A grid column given as its number (from 0) or its field name; raises sw::Error when there is none.
int GridColumn(const QAbstractItemModel& model, const std::string& column);

}  // namespace sw::host
