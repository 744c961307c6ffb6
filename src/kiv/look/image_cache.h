// The pictures that buttons, lists and effects show by name, each loaded once. GUI thread only.
#pragma once

#include <memory>
#include <string_view>

#include "kiv/look/image_holder.h"

namespace kiv {

// Never null: a picture that could not be loaded is a holder without an image. It stays usable
// after the cache is cleared.
using CachedImage = std::shared_ptr<const CImageHolder>;

CachedImage Image_Cache_File(std::string_view cacheName, std::string_view imageName);
CachedImage Image_Cache_Resource(std::string_view cacheName, OwnPicture picture);

void Image_Cache_Clear();

}  // namespace kiv
