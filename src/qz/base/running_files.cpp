#include "qz/base/running_files.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

#include "platform/file.h"

namespace kiv {
namespace {

struct {
  std::mutex mutex;
  std::map<fs::path, File> files;
} held;

bool Is_At(const File& file, const struct stat& place) {
  struct stat own {};
  return fstat(file.Get(), &own) == 0 && Is_Same_File(own, place);
}

}  // namespace

void Hold_Running_File(const fs::path& path) {
  File file;
  if (Failed(file.Open(path, O_RDONLY)) || Failed(file.LockShared())) return;
  const std::lock_guard lock(held.mutex);
  held.files[path] = std::move(file);
}

void Release_Running_Files() {
  const std::lock_guard lock(held.mutex);
  held.files.clear();
}

std::optional<bool> Is_Running_File_Shared(const fs::path& path) {
  const std::lock_guard lock(held.mutex);
  struct stat place {};
  if (held.files.empty() || lstat(path.c_str(), &place) != 0) return std::nullopt;
  for (auto& [name, file] : held.files) {
    if (!Is_At(file, place)) continue;
    const bool shared = file.LockExclusive() == WinError::SharingViolation;
    file.LockShared();
    return shared;
  }
  return std::nullopt;
}

}  // namespace kiv
