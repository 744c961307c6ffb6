/*
 * Loads a picture at the first request for its cache name and hands out the same shared holder
 * afterwards. Clearing drops only the cache's own references.
 */
#include "kiv/look/image_cache.h"

#include <map>
#include <string>

#include "kiv/toolkit/immortal.h"

namespace kiv {
namespace {

struct ImageCache {
  std::map<std::string, CachedImage, std::less<>> byName;
};

template <typename Loader>
CachedImage Cached(std::string_view cacheName, Loader load) {
  auto& images = Immortal<ImageCache>().byName;
  // Only the cache name is compared. A failed load is kept as well, and is not tried again until
  // the cache is cleared.
  if (const auto found = images.find(cacheName); found != images.end()) return found->second;
  auto holder = std::make_shared<CImageHolder>();
  load(*holder);
  // Has to follow the load, which sets the name to that of the image.
  holder->SetName(cacheName);
  images.emplace(cacheName, holder);
  return holder;
}

}  // namespace

CachedImage Image_Cache_File(std::string_view cacheName, std::string_view imageName) {
  return Cached(cacheName, [&](CImageHolder& holder) { holder.Load(imageName); });
}

CachedImage Image_Cache_Resource(std::string_view cacheName, OwnPicture picture) {
  return Cached(cacheName, [&](CImageHolder& holder) { holder.LoadResourceImage(picture); });
}

void Image_Cache_Clear() { Immortal<ImageCache>().byName.clear(); }

}  // namespace kiv
