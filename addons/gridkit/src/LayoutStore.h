#pragma once
// Column layouts per layout key and user code, one file each under the user's configuration directory
// ($XDG_CONFIG_HOME/staffwatch/grid-layouts, ~/.config/... without it). Files are replaced atomically; a file
// that is damaged, too large or belongs to another key or user is ignored with a note in the log
// (category "sw.gridkit").
#include <optional>
#include <string>

#include "ColumnLayout.h"

namespace sw::gridkit {

// The file of a layout key and user code.
std::string LayoutFilePath(const std::string& layoutKey, const std::string& userCode);

// Writes the layout to its file (raises sw::Error when that fails; the previous file then stays as it was).
void StoreLayout(const ColumnLayout& layout);

// The stored layout of the key and user code; nullopt when there is none or it cannot be used.
std::optional<ColumnLayout> ReadLayout(const std::string& layoutKey, const std::string& userCode);

}  // namespace sw::gridkit
