#pragma once
// Host icons in image lists.
#include <string_view>
#include "sw/grid/Export.h"

namespace sw {

class TImageList;

// Adds the host's icon of that name (ULoadIcon) to the image list; the index it got, or -1 when the host
// has no such icon or the file is not an image.
SW_GRID_EXPORT int AddHostIcon(TImageList& images, std::string_view iconName);

}  // namespace sw
