#pragma once
// The steps of the host script language, in groups: each group is a file that lists its steps. A step is
// named by its first word, an expectation by "expect" and its second word ("expect caption"). The runner
// checks the number of words against `minWords` and shows `usage` when there are too few.
#include <cstddef>
#include <functional>
#include <vector>

#include "ScriptContext.h"

namespace sw::host {

struct StepDef {
  const char* name;  // "open", "expect caption", ...
  std::size_t minWords;
  const char* usage;
  std::function<void(ScriptContext&, const Words&)> run;
};

// open, close, action, set, select, answer, shot, wait: working the form like a user.
std::vector<StepDef> FormSteps();
// expect caption, status, hoststatus, message, cell, closed, enabled, disabled, visible, hidden, items.
std::vector<StepDef> ExpectSteps();
// popup, menu, expect footer, expect rows: the grids and their pop-up menus.
std::vector<StepDef> GridSteps();
// modal, ok, cancel: driving the modal forms the module opens.
std::vector<StepDef> ModalSteps();
// expect file, expect log: what the forms left outside (files, the server's operation log).
std::vector<StepDef> OutcomeSteps();

}  // namespace sw::host
