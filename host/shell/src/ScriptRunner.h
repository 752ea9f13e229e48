#pragma once
// Runs a host script: one step per line (open a factory, trigger an action, set a control, select a grid
// row, open a grid's pop-up menu, answer the next message box, drive the next modal form, expect a text or a
// state, save a screenshot). Each step is printed with its outcome; the run stops at the first step that
// fails. The steps live in groups under script/; the language is described in docs/host-script.md.
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/Steps.h"

class QWidget;

namespace sw::ui {
class ScriptedModalDriver;
}

namespace sw::host {

class HostWindow;

class ScriptRunner {
 public:
  // Installs a scripted modal driver for the runner's lifetime. Screenshots go to `shotsDir` (none when
  // empty).
  ScriptRunner(HostWindow& host, std::ostream& out, std::string shotsDir = {});
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Runs the steps; returns 0 when all passed, 1 at the first failure.
  int Run(std::istream& script);
  // Runs one step; raises sw::Error when it fails. Blank lines and lines starting with "#" do nothing.
  void Step(const std::string& line);

  const std::vector<std::string>& Shots() const;

 private:
  // Runs the script's lines until its end, or, while a modal form is driven, until a step has closed that
  // form. False when a step failed (it has been reported).
  bool RunLines();
  // Runs one line as step `number`, printing it and its outcome. False when it failed.
  bool RunLine(int number, const std::string& step);
  // The handler `modal` queues: runs the following lines against the window and returns its modal result.
  int DriveModal(QWidget& window);
  // Runs a step's words against the context; raises sw::Error when it fails.
  void Execute(const Words& words);
  std::string Indent() const;

  std::ostream& out_;
  std::unique_ptr<ui::ScriptedModalDriver> driver_;
  std::unique_ptr<ScriptContext> ctx_;
  std::map<std::string, StepDef> steps_;
  std::istream* script_ = nullptr;
  int line_ = 0;
  int armedAt_ = 0;           // line of a `modal` step whose form has not come yet
  bool lineOpen_ = false;     // a step's line is printed up to its outcome
  bool interrupted_ = false;  // a modal form's steps were printed inside the current step's line
  std::string modalFailure_;  // why the modal form the current step opened failed (empty: it did not)
  std::string firstFailure_;  // "line N: STEP" of the innermost step that failed
};

// Splits a step line into words; the last word may contain spaces when it is given in double quotes.
std::vector<std::string> SplitStep(const std::string& line);

}  // namespace sw::host
