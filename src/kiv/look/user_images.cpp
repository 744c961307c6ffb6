/*
 * Finds a picture by scanning the user library's folder for an entry whose file name equals the
 * wanted name plus one of the type's extensions. Load_User_Image decodes the path that
 * Find_User_Image returns. A missing library, a folder that cannot be read and a name without a
 * match all end in an empty optional, and so in a null QImage.
 */
#include "kiv/look/user_images.h"

#include <QImage>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

std::vector<std::string_view> Extensions_Of(ImageType type) {
  switch (type) {
    case ImageType::Bitmap: return {".bmp"};
    // The order is one of preference: when the folder holds both, name.ico wins over name.png.
    case ImageType::Icon: return {".ico", ".png"};
    case ImageType::Png: return {".png"};
    case ImageType::Gif: return {".gif"};
  }
  return {};
}

std::optional<fs::path> Entry_Named(const fs::path& folder, std::string_view fileName) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    if (Equal_Ignoring_Case(From_Utf8(entry->path().filename().native()), fileName)) {
      return entry->path();
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> Find_User_Image(std::string_view name, ImageType type) {
  const auto library = Load_User_Library();
  if (!library) return std::nullopt;
  const fs::path folder = Native_Path(*library);
  for (std::string_view extension : Extensions_Of(type)) {
    if (auto path = Entry_Named(folder, std::string(name).append(extension))) return path;
  }
  return std::nullopt;
}

QImage Load_User_Image(std::string_view name, ImageType type) {
  const auto path = Find_User_Image(name, type);
  return path ? QImage(QString::fromStdString(path->native())) : QImage();
}

}  // namespace kiv
