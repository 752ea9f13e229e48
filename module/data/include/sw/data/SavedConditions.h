#pragma once
// Saved conditions: named search conditions of a class, kept on the server as rows of the class
// SearchMasterID (table tSysWhere). A row carries the number of the class it belongs to ("tableid"), its name
// ("swherename", unique per class), the condition text ("swheretxt") and the code of the user who saved it.
// The query form lists the names; the condition dialog of the clientkit add-on reads, stores and removes
// rows. Every function works through `saved`, an entity of that class, so the server's checks and rights
// apply; the entity is initialised on first use.
//
//   TSysMasterDetail saved(kSearchMasterID);
//   StoreSavedCondition(saved, 2002, "有效用户", "[有效] = '是'", GetCurUserCode());
//   SavedConditionNames(saved, 2002);  // {..., "有效用户"}
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sw/data/Export.h"

namespace sw {

class TSysClassEntity;

// The class of the saved conditions and the fields of its rows.
inline constexpr std::int32_t kSearchMasterID = 7;
inline constexpr const char* kSavedClassField = "tableid";
inline constexpr const char* kSavedNameField = "swherename";
inline constexpr const char* kSavedTextField = "swheretxt";
inline constexpr const char* kSavedUserField = "UserCode";

// The names of the saved conditions of a class in the server's order; empty when there are none or the
// search fails (the entity has reported why).
SW_DATA_EXPORT std::vector<std::string> SavedConditionNames(TSysClassEntity& saved, std::int32_t classId);

// The text of the saved condition `name` of a class, or nothing when the class has no condition of that
// name. The entity is left on that row.
SW_DATA_EXPORT std::optional<std::string> ReadSavedCondition(TSysClassEntity& saved, std::int32_t classId,
                                                             const std::string& name);

// Stores `text` under `name` for a class: the row of that name is changed when it exists, else a row is
// added. Raises sw::Error when the name is blank or longer than the dictionary allows, or when the server
// refuses the save (the entity has then shown its message).
SW_DATA_EXPORT void StoreSavedCondition(TSysClassEntity& saved, std::int32_t classId, const std::string& name,
                                        const std::string& text, const std::string& userCode);

// Removes the saved condition `name` of a class; false when there is none. Raises sw::Error when the server
// refuses.
SW_DATA_EXPORT bool RemoveSavedCondition(TSysClassEntity& saved, std::int32_t classId,
                                         const std::string& name);

}  // namespace sw
