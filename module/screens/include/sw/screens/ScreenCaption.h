#pragma once
// The caption a screen shows, the same one the host lists for the factory that creates it.
#include <string_view>

#include "sw/screens/Export.h"

namespace sw {

// The caption of the screen of form class `formClass` ("TfrmUserInfo", ...); empty for a class no factory
// creates.
SW_SCREENS_EXPORT std::string_view ScreenCaption(std::string_view formClass);

}  // namespace sw
