/*
 * Turns a host icon name into an image-list entry through the file that ULoadIcon returns.
 */
#include "sw/grid/HostIcon.h"

#include <string>

#include "sw/hostvars/HostVars.h"
#include "sw/ui/ImageList.h"

namespace sw {

int AddHostIcon(TImageList& images, std::string_view iconName) {
  const std::string file = ULoadIcon(iconName);
  return file.empty() ? -1 : images.AddFile(file);
}

}  // namespace sw
