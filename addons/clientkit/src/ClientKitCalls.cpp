/*
 * Wraps the condition dialog and the notation explainer as calls that never let an exception out.
 * Each call first checks the entity, reports any failure in the application's error box and
 * returns -1. ShowWhere gives 1 when the dialog is accepted and 0 when it is cancelled. Explain
 * first reads the text as notation, and only when that fails reads it as the name of a saved
 * condition of the entity's class.
 */
#include "ClientKitCalls.h"

#include <exception>

#include "WhereDialog.h"
#include "WhereNotation.h"
#include "sw/common/CommonUnits.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/data/SavedConditions.h"
#include "sw/data/sysMasterDetail.h"
#include "sw/ui/ModalHook.h"

namespace sw::clientkit {

namespace {

std::string WithoutMarker(const std::string& text) {
  // Only one leading marker is dropped, so a text that is just the marker becomes empty.
  return !text.empty() && text.front() == kNotationMarker ? text.substr(1) : text;
}

// The entity whose class the call is about; raises when there is none to work with.
TSysClassEntity& ClassEntity(TSysClassEntity* entity) {
  if (entity == nullptr) throw Error("查询条件：没有指定实体。");
  // Conditions are composed from the class's properties, so an uninitialized entity or a class
  // with no properties is refused before any dialog or parsing.
  if (!entity->Initialized || entity->ClassDesc().PropCount() == 0)
    throw Error("查询条件：实体没有类的描述。");
  return *entity;
}

}  // namespace

int ShowWhere(TSysClassEntity* entity, std::string& text, int& mode) {
  try {
    WhereDialog dialog(ClassEntity(entity), WithoutMarker(text));
    if (ui::RunModal(dialog) != QDialog::Accepted) {
      mode = 0;
      return 0;
    }
    const std::string condition = dialog.Condition();
    // An empty condition comes back as an empty text without the marker, so the caller gets
    // nothing to explain.
    text = condition.empty() ? std::string() : kNotationMarker + condition;
    mode = 1;
    return 1;
  } catch (const std::exception& e) {
    UApp().ShowError(e.what());
  } catch (...) {
    UApp().ShowError("查询条件窗口出错。");
  }
  return -1;
}

int Explain(TSysClassEntity* entity, std::string& text) {
  try {
    TSysClassEntity& e = ClassEntity(entity);
    const std::string condition = Trim(WithoutMarker(text));
    // A text that is blank after dropping the marker returns 0 and leaves `text` unchanged.
    if (condition.empty()) return 0;
    try {
      text = ExplainNotation(e.ClassDesc(), condition);
      return 0;
    } catch (const Error& notationFault) {
      // Not a condition in the notation: the name of a saved condition, or a fault to report.
      TSysMasterDetail saved(kSearchMasterID);
      // The trimmed text is used as a name under the class ID. No stored entry means the text was
      // neither notation nor a saved name, and the notation's own fault is reported.
      const std::optional<std::string> stored = ReadSavedCondition(saved, e.ClassDesc().ClassID(), condition);
      if (!stored) throw Error("查询条件无法解释：" + std::string(notationFault.what()));
      try {
        // The stored text is explained by the same rules; any fault in it, blankness included, is
        // reported as damage to the named condition.
        if (Trim(*stored).empty()) throw Error("条件是空的。");
        text = ExplainNotation(e.ClassDesc(), *stored);
        return 0;
      } catch (const Error& damage) {
        throw Error("保存的查询条件“" + condition + "”已损坏：" + damage.what());
      }
    }
  } catch (const std::exception& e) {
    UApp().ShowError(e.what());
  } catch (...) {
    UApp().ShowError("查询条件无法解释。");
  }
  return -1;
}

}  // namespace sw::clientkit
