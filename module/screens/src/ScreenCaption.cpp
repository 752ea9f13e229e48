/*
 * Looks up the caption a form class is registered with in the factory exports, or empty when
 * unlisted.
 */
#include "sw/screens/ScreenCaption.h"

#include "sw/ui/ModuleExports.h"

namespace sw {

std::string_view ScreenCaption(std::string_view formClass) {
  for (const auto& e : kFactoryExports)
    if (formClass == e.Form) return e.Caption;
  return {};
}

}  // namespace sw
