/*
 * Keeps named condition texts per class in a saved-conditions entity, one row per class ID and
 * name, and lists, reads, writes and deletes them. Each function first makes sure the entity's
 * class description is loaded, then selects rows with a server search on the class field, and on
 * the name field too when one row is wanted. The entity's current row is the shared state: the
 * seek step leaves it on the matching row for the caller to read, edit or delete. Writes post the
 * row and save it at once, and a failed save drops the pending changes and raises.
 */
#include "sw/data/SavedConditions.h"

#include "sw/core/CodePage.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/data/sysBaseBL.h"

namespace sw {

namespace {

void Prepare(TSysClassEntity& saved) {
  // Init(0) is tried only while the entity is not yet initialised, and a failure becomes an
  // exception instead of a false result.
  if (!saved.Initialized && !saved.Init(0)) throw Error("保存的条件无法读取：类的描述没有取到。");
}

std::string ClassCondition(std::int32_t classId) {
  return std::string(kSavedClassField) + "=" + IntToStr(classId);
}

// Reads the row of `name` of a class; true when the entity stands on it.
bool SeekRow(TSysClassEntity& saved, std::int32_t classId, const std::string& name) {
  Prepare(saved);
  const std::string condition = ClassCondition(classId) + " and " + kSavedNameField + "=" + QuotedStr(name);
  if (!saved.SearchWhere(condition, "", 0, 0)) return false;
  // The server search alone is not taken as the match: only a row whose name equals `name` exactly
  // counts, and otherwise the entity ends past its last row.
  for (saved.First(); !saved.Eof(); saved.Next())
    if (saved.FieldByName(kSavedNameField).AsString() == name) return true;
  return false;
}

void SaveOrRaise(TSysClassEntity& saved) {
  if (!saved.Save("")) {
    // Cancelling the updates discards the posted row, so a failed store or delete leaves no
    // pending change behind for the next call.
    saved.CancelUpdates();
    throw Error("保存的条件没有保存到服务器。");
  }
}

}  // namespace

std::vector<std::string> SavedConditionNames(TSysClassEntity& saved, std::int32_t classId) {
  std::vector<std::string> names;
  Prepare(saved);
  if (!saved.SearchWhere(ClassCondition(classId), "", 0, 0)) return names;
  for (saved.First(); !saved.Eof(); saved.Next())
    names.push_back(saved.FieldByName(kSavedNameField).AsString());
  return names;
}

std::optional<std::string> ReadSavedCondition(TSysClassEntity& saved, std::int32_t classId,
                                              const std::string& name) {
  if (!SeekRow(saved, classId, name)) return std::nullopt;
  return saved.FieldByName(kSavedTextField).AsString();
}

void StoreSavedCondition(TSysClassEntity& saved, std::int32_t classId, const std::string& name,
                         const std::string& text, const std::string& userCode) {
  Prepare(saved);
  if (Trim(name).empty()) throw Error("条件名称不能为空。");
  const TSysPropDesc* nameProp = saved.ClassDesc().FindByFieldName(kSavedNameField);
  // The limit counts UTF-8 characters, not bytes, and a MaxLength of 0 or less means no limit: a
  // 10-character Chinese name is 30 bytes but passes a MaxLength of 10.
  if (nameProp != nullptr && nameProp->MaxLength > 0 &&
      Utf8CharCount(name) > static_cast<std::size_t>(nameProp->MaxLength))
    throw Error("条件名称最多 " + IntToStr(nameProp->MaxLength) + " 个字：" + name);
  // An existing row is edited in place, and the class and name fields are written only on a new
  // row.
  if (SeekRow(saved, classId, name)) {
    saved.Edit();
  } else {
    saved.Append();
    saved.FieldByName(kSavedClassField).SetAsString(IntToStr(classId));
    saved.FieldByName(kSavedNameField).SetAsString(name);
  }
  saved.FieldByName(kSavedTextField).SetAsString(text);
  saved.FieldByName(kSavedUserField).SetAsString(userCode);
  saved.Post();
  SaveOrRaise(saved);
}

bool RemoveSavedCondition(TSysClassEntity& saved, std::int32_t classId, const std::string& name) {
  if (!SeekRow(saved, classId, name)) return false;
  // Deletes the row that SeekRow left current.
  saved.Delete();
  SaveOrRaise(saved);
  return true;
}

}  // namespace sw
