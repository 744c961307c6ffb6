#include "qz/base/damaged_copies.h"

#include <fmt/format.h>
#include <unistd.h>

#include <ctime>
#include <functional>

#include "platform/file.h"
#include "qz/base/local_time.h"

namespace kiv {
namespace {

constexpr int kMostCopiesInASecond = 100;
constexpr size_t kPieceSize = size_t{1} << 20;

// The bytes to keep: `read` gives the piece at an offset, shorter only at the end.
struct Source {
  uint64_t size;
  std::function<WinError(uint64_t offset, size_t count, std::string& piece)> read;
};

fs::path Folder_Of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Whether the file holds the source's bytes. A failure to read either counts as a difference.
bool Holds(const fs::path& path, const Source& source) {
  File file;
  if (Failed(file.Open(path, O_RDONLY)) || file.Size() != source.size) return false;
  std::string kept;
  std::string wanted;
  for (uint64_t offset = 0; offset < source.size; offset += kPieceSize) {
    if (Failed(file.ReadAt(offset, kPieceSize, kept)) ||
        Failed(source.read(offset, kPieceSize, wanted)) || kept != wanted) {
      return false;
    }
  }
  return true;
}

std::optional<fs::path> Copy_Holding(const fs::path& original, const Source& source) {
  const std::string prefix = original.filename().native() + ".damaged-";
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator(Folder_Of(original), failed)) {
    const fs::path name = entry.path().filename();
    if (name.native().starts_with(prefix) && Holds(entry.path(), source))
      return original.parent_path() / name;
  }
  return std::nullopt;
}

WinError Write_Copy(const File& file, const Source& source) {
  std::string piece;
  for (uint64_t offset = 0; offset < source.size; offset += kPieceSize) {
    if (const WinError error = source.read(offset, kPieceSize, piece); Failed(error)) return error;
    if (const WinError error = file.Write(piece); Failed(error)) return error;
  }
  return file.Sync();
}

KeptCopy Keep(const fs::path& original, const Source& source) {
  if (std::optional<fs::path> kept = Copy_Holding(original, source)) return {std::move(*kept)};
  const std::tm now = Local_Time_Parts(std::time(nullptr));
  const std::string stem = fmt::format(
      "{}.damaged-{:04}{:02}{:02}-{:02}{:02}{:02}", original.filename().native(),
      now.tm_year + kTmFirstYear, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  KeptCopy copy;
  for (int attempt = 1; attempt <= kMostCopiesInASecond; ++attempt) {
    copy.path =
        original.parent_path() / (attempt == 1 ? stem : fmt::format("{}-{}", stem, attempt));
    File file;
    copy.error = file.Open(copy.path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (copy.error == WinError::AlreadyExists) continue;
    if (!Failed(copy.error)) copy.error = Write_Copy(file, source);
    if (file.IsOpen() && Failed(copy.error)) unlink(copy.path.c_str());
    if (!Failed(copy.error)) Sync_Folder_Of(copy.path);
    return copy;
  }
  return copy;
}

}  // namespace

KeptCopy Keep_Damaged_Copy(const fs::path& original, std::string_view bytes) {
  return Keep(original, {bytes.size(), [&](uint64_t offset, size_t count, std::string& piece) {
                           piece = bytes.substr(offset, count);
                           return WinError::None;
                         }});
}

KeptCopy Keep_Damaged_Copy(const fs::path& original) {
  File file;
  if (const WinError error = file.Open(original, O_RDONLY); Failed(error)) return {original, error};
  return Keep(original, {file.Size(), [&](uint64_t offset, size_t count, std::string& piece) {
                           return file.ReadAt(offset, count, piece);
                         }});
}

}  // namespace kiv
