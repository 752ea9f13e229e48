/*
 * Runs host scripts line by line: each line is split into words, looked up in the table of step
 * definitions gathered from the step groups, and run against one shared ScriptContext. A `modal`
 * step arms the runner. When its form appears, the handler it queued calls DriveModal, which
 * re-enters RunLines on the same stream, so the following lines drive that form until it closes;
 * its result is then returned. armedAt_, lineOpen_, interrupted_ and modalFailure_ carry the state
 * between the outer step and the nested run.
 */
#include "ScriptRunner.h"

#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <istream>
#include <ostream>

#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/ui/ModalHook.h"
#include "sw/ui/QtText.h"

namespace sw::host {

// A quote opens a word only at the start of a word, and the word ends at the next quote; for
// example, set Name "New York" gives three words, set, Name and New York.
std::vector<std::string> SplitStep(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw Error("unterminated quoted text");
      words.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

ScriptRunner::ScriptRunner(HostWindow& host, std::ostream& out, std::string shotsDir)
    : out_(out), driver_(std::make_unique<ui::ScriptedModalDriver>()) {
  if (!shotsDir.empty()) QDir().mkpath(ui::ToQ(shotsDir));
  ctx_ = std::make_unique<ScriptContext>(host, *driver_, std::move(shotsDir));
  ctx_->DriveModal = [this](QWidget& window) { return DriveModal(window); };
  // The table is keyed by step name; emplace keeps the first definition when two groups use the
  // same name.
  for (auto group : {FormSteps, ExpectSteps, GridSteps, ModalSteps, OutcomeSteps})
    for (StepDef& def : group()) steps_.emplace(def.name, std::move(def));
}

ScriptRunner::~ScriptRunner() {
  ctx_->SetOpenPopup(nullptr);
}

const std::vector<std::string>& ScriptRunner::Shots() const {
  return ctx_->Shots();
}

// The line counter and the first failure are reset, so one runner can run several scripts.
int ScriptRunner::Run(std::istream& script) {
  script_ = &script;
  line_ = 0;
  firstFailure_.clear();
  const bool passed = RunLines();
  script_ = nullptr;
  if (!passed) {
    out_ << "script failed at " << firstFailure_ << "\n";
    return 1;
  }
  out_ << "all steps passed\n";
  return 0;
}

bool ScriptRunner::RunLines() {
  // Remembers the modal form this nested run drives (none at top level), so the loop can stop once
  // that form closes or is hidden.
  QPointer<QWidget> modal = ctx_->ModalDepth() > 0 ? &ctx_->ModalForm() : nullptr;
  std::string line;
  while (std::getline(*script_, line)) {
    const int number = ++line_;
    // The trailing CR is dropped so that scripts with CRLF line endings work.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string step = Trim(line);
    if (step.empty() || step[0] == '#') continue;
    if (!RunLine(number, step)) return false;
    // Returning true hands the remaining lines back to the outer step, which is waiting in
    // DriveModal.
    if (ctx_->ModalDepth() > 0 && (modal.isNull() || !modal->isVisible())) return true;  // the form closed
  }
  // At top level the end of the stream means success; inside a modal run it means the form was
  // never closed.
  if (ctx_->ModalDepth() == 0) return true;
  const std::string name = modal.isNull() ? std::string() : ui::FromQ(modal->objectName());
  out_ << Indent() << "FAILED: the script ended while the modal form " << name << " was open\n";
  if (firstFailure_.empty()) firstFailure_ = "line " + IntToStr(line_) + ": the end of the script";
  return false;
}

bool ScriptRunner::RunLine(int number, const std::string& step) {
  const std::string head = Indent() + "step " + IntToStr(number) + ": " + step + " ... ";
  out_ << head << std::flush;
  lineOpen_ = true;
  interrupted_ = false;
  modalFailure_.clear();
  const int armedBefore = armedAt_;
  std::string failure;
  bool isModalStep = false;
  try {
    const Words words = SplitStep(step);
    isModalStep = !words.empty() && words[0] == "modal";
    // Only one modal step may wait for its form at a time.
    if (isModalStep && armedAt_ != 0)
      throw Error("the modal step at line " + IntToStr(armedAt_) + " still waits for its form");
    Execute(words);
    // The step arms only after Execute succeeded, so a modal step that fails leaves nothing armed.
    if (isModalStep) armedAt_ = number;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty() && !modalFailure_.empty()) failure = modalFailure_;
  if (failure.empty() && !isModalStep && armedBefore != 0 && armedAt_ == armedBefore) {
    failure = "no modal form was opened for the modal step at line " + IntToStr(armedBefore);
    armedAt_ = 0;
  }
  // The head is printed again so the outcome sits on a line that names its step.
  if (interrupted_) out_ << head;  // the modal form's steps were printed in between
  lineOpen_ = false;
  if (failure.empty()) {
    out_ << "ok\n";
    return true;
  }
  out_ << "FAILED: " << failure << "\n";
  // Nested runs record their failure first, so the innermost failing line is the one kept.
  if (firstFailure_.empty()) firstFailure_ = "line " + IntToStr(number) + ": " + step;
  return false;
}

int ScriptRunner::DriveModal(QWidget& window) {
  // Disarms the pending modal step, because the form it waited for has come.
  armedAt_ = 0;
  const std::string name = ui::FromQ(window.objectName());
  if (lineOpen_) out_ << "modal form " << name << "\n";
  lineOpen_ = false;
  interrupted_ = true;
  // A message box is not driven by script lines: it gets its usual answer and the current step
  // fails.
  if (auto* box = qobject_cast<QMessageBox*>(&window)) {
    modalFailure_ = "a message box came instead of a modal form: \"" + ui::FromQ(box->text()) + "\"";
    return ui::NaturalAnswer(*box);
  }
  // Step() runs without a stream, so there are no lines to drive the form with.
  if (script_ == nullptr) {
    modalFailure_ = "modal forms can only be driven from a script";
    return 0;
  }
  QPointer<QWidget> guard(&window);
  ctx_->EnterModal(window);
  window.show();
  Pump();
  const bool passed = RunLines();
  ctx_->LeaveModal();
  // Set again because the nested RunLine calls reset it to false.
  interrupted_ = true;
  if (!passed) {
    modalFailure_ = "a step of the modal form " + name + " failed";
    if (!guard.isNull()) guard->hide();
    return 0;
  }
  if (guard.isNull()) return 0;
  // A QDialog reports its own result; other windows report through their ModalResult property,
  // which reads as 0 when unset.
  if (auto* dialog = qobject_cast<QDialog*>(guard.data())) return dialog->result();
  return guard->property("ModalResult").toInt();
}

void ScriptRunner::Step(const std::string& line) {
  modalFailure_.clear();
  Execute(SplitStep(line));
  // Step has no outer line to report it, so a failure of the modal form that the step opened is
  // raised here.
  if (!modalFailure_.empty()) throw Error(modalFailure_);
}

void ScriptRunner::Execute(const Words& w) {
  if (w.empty() || w[0][0] == '#') return;
  const bool expectation = w[0] == "expect";
  if (expectation && w.size() < 2) throw Error("usage: expect WHAT ...");
  // Expectations are keyed by their first two words; for example, expect caption X uses the key
  // "expect caption", and minWords counts every word, including "expect".
  const std::string key = expectation ? "expect " + w[1] : w[0];
  const auto it = steps_.find(key);
  if (it == steps_.end())
    throw Error(expectation ? "unknown expectation '" + w[1] + "'" : "unknown step '" + w[0] + "'");
  const StepDef& def = it->second;
  if (w.size() < def.minWords) throw Error(std::string("usage: ") + def.usage);
  def.run(*ctx_, w);
  // Pump runs after every step, before the next step looks at the form.
  Pump();
}

std::string ScriptRunner::Indent() const {
  // Two spaces per modal level; for example, a step inside a form opened from another modal form
  // gets four.
  return std::string(2 * ctx_->ModalDepth(), ' ');
}

}  // namespace sw::host
