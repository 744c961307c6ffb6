// The pictures of the user library, a folder of image files. A name is matched, in any letter
// case, against the folder's entries; it is never used as a path.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

class QImage;

namespace kiv {

enum class ImageType {
  Bitmap,  // name.bmp
  Icon,    // name.ico, or name.png
  Png,
  Gif,
};

std::optional<std::filesystem::path> Find_User_Image(std::string_view name, ImageType type);

// Null when there is none, or it cannot be decoded.
QImage Load_User_Image(std::string_view name, ImageType type);

}  // namespace kiv
