#include "qz/base/damaged_copies.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <functional>
#include <optional>
#include <regex>
#include <vector>

#include "platform/file.h"
#include "qz/base/local_time.h"
#include "qz/base/native_files.h"

namespace kiv {
namespace {

constexpr int kMostCopiesInASecond = 100;
constexpr size_t kMostCopiesOfAFile = 5;
constexpr size_t kPieceSize = size_t{1} << 20;

// The bytes to keep: `read` gives the piece at an offset, shorter only at the end. `original`,
// where they are read from the original as it is open, is its state, by which copies beside it are
// judged.
struct Source {
  uint64_t size;
  std::function<WinError(uint64_t offset, size_t count, std::string& piece)> read;
  std::optional<struct stat> original{};
};

fs::path Folder_Of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Whether a copy beside the original is one that kiv may take as the original's own: one of a user
// who could not have changed the original is no copy of it, and is neither taken nor pruned. It is
// judged by the original as it was read, where it was read from the open file, else by what stands
// at its name; where the original is gone, only this user's own are.
bool Is_Own_Copy(const fs::path& original, const fs::path& path, const Source& source) {
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0) return false;
  struct stat data {};
  if (source.original) {
    data = *source.original;
  } else if (stat(original.c_str(), &data) != 0) {
    return entry.st_uid == geteuid();
  }
  return Is_Trusted_Side_Entry(path, entry, original, data);
}

// Whether the file holds the source's bytes. A failure to read either counts as a difference.
bool Holds(const fs::path& original, const fs::path& path, const Source& source) {
  // Without waiting, and where it stands: what another user left under a copy's name, as a pipe,
  // is no copy.
  File file;
  if (!Is_Own_Copy(original, path, source) || Failed(Open_Side_File(file, path, O_RDONLY)) ||
      file.Size() != source.size)
    return false;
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
    if (name.native().starts_with(prefix) && Holds(original, entry.path(), source))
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

// Where a kept copy's name gives the second it was made, and then "-2", "-3"... within it.
struct CopyOrder {
  std::string second;
  int sequence = 1;
  auto operator<=>(const CopyOrder&) const = default;
};

std::optional<CopyOrder> Order_Of(std::string_view name, std::string_view prefix) {
  static const std::regex kStamp(R"((\d{8}-\d{6})(?:-([1-9]\d{0,2}))?)");
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string stamp(name.substr(prefix.size()));
  std::smatch parts;
  if (!std::regex_match(stamp, parts, kStamp)) return std::nullopt;
  return CopyOrder{parts[1], parts[2].matched ? std::stoi(parts[2]) : 1};
}

// The copies of `original` kept beside it, oldest first.
std::vector<std::pair<CopyOrder, fs::path>> Copies_Of(const fs::path& original) {
  const std::string prefix = original.filename().native() + ".damaged-";
  std::vector<std::pair<CopyOrder, fs::path>> copies;
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator(Folder_Of(original), failed)) {
    if (std::optional<CopyOrder> order = Order_Of(entry.path().filename().native(), prefix))
      copies.emplace_back(std::move(*order), entry.path());
  }
  std::ranges::sort(copies);
  return copies;
}

// A file that stays damaged is met again by every open, and each copy of it holds what was written
// to it since: a program that opens it for every transaction would fill the disk. The first copy
// shows the damage as it was found, and the newest what the file held last.
void Prune_Copies(const fs::path& original, const fs::path& made, const Source& source) {
  std::vector<std::pair<CopyOrder, fs::path>> copies = Copies_Of(original);
  std::erase_if(copies,
                [&](const auto& copy) { return !Is_Own_Copy(original, copy.second, source); });
  if (copies.size() <= kMostCopiesOfAFile) return;
  for (size_t at = 1; at < copies.size() - (kMostCopiesOfAFile - 1); ++at) {
    if (copies[at].second.filename() != made.filename()) unlink(copies[at].second.c_str());
  }
}

// Written under a temporary name and moved to its own, never over another: a copy cut short by a
// kill never stands as a kept one, and the next copy sweeps it away.
KeptCopy Keep(const fs::path& original, const Source& source, Pruning pruning) {
  if (std::optional<fs::path> kept = Copy_Holding(original, source)) return {std::move(*kept)};
  const std::tm now = Local_Time_Parts(std::time(nullptr));
  const std::string second =
      fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", now.tm_year + kTmFirstYear, now.tm_mon + 1,
                  now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  const std::string stem = fmt::format("{}.damaged-{}", original.filename().native(), second);
  KeptCopy copy{original.parent_path() / stem};
  // After the highest of its second: a name that pruning freed would sort before the copies that
  // came after it, and be taken for an older one.
  int first = 1;
  for (const auto& [order, path] : Copies_Of(original)) {
    if (order.second == second) first = std::max(first, order.sequence + 1);
  }
  Sweep_Abandoned_Replacements(Folder_Of(original));
  static std::atomic<unsigned> serial;
  fs::path draft;
  File file;
  do {
    draft = original.parent_path() / fmt::format(".kiv-{}-{}.damaged-copy.tmp", getpid(), ++serial);
    copy.error = Open_Side_File(file, draft, O_WRONLY | O_CREAT | O_EXCL, 0600);
  } while (copy.error == WinError::AlreadyExists);
  if (Failed(copy.error)) return copy;
  // So that a sweep by a program of another machine, to which this number means nothing, leaves it.
  Hold_While_Written(file);
  copy.error = Write_Copy(file, source);
  for (int attempt = first; !Failed(copy.error) && attempt <= kMostCopiesInASecond; ++attempt) {
    copy.path =
        original.parent_path() / (attempt == 1 ? stem : fmt::format("{}-{}", stem, attempt));
    if (Rename_Without_Replacing(draft, copy.path)) {
      // Until its folder has reached the disk, a power cut may take the copy's name back.
      copy.error = Sync_Folder_Of(copy.path);
      if (pruning == Pruning::OlderCopies) Prune_Copies(original, copy.path, source);
      return copy;
    }
    if (errno != EEXIST) copy.error = Win_Error(errno);
  }
  if (!Failed(copy.error)) copy.error = WinError::AlreadyExists;
  unlink(draft.c_str());
  return copy;
}

}  // namespace

KeptCopy Keep_Damaged_Copy(const fs::path& original, std::string_view bytes, Pruning pruning) {
  return Keep(original,
              {bytes.size(),
               [&](uint64_t offset, size_t count, std::string& piece) {
                 piece = bytes.substr(offset, count);
                 return WinError::None;
               }},
              pruning);
}

KeptCopy Keep_Damaged_Copy(const fs::path& original) {
  File file;
  if (const WinError error = file.Open(original, O_RDONLY); Failed(error)) return {original, error};
  // A size that cannot be read would keep an empty copy, and let the file be replaced.
  uint64_t size = 0;
  if (const WinError error = file.Size(size); Failed(error)) return {original, error};
  struct stat opened {};
  if (fstat(file.Get(), &opened) != 0) return {original, Win_Error(errno)};
  return Keep(original,
              {.size = size,
               .read = [&](uint64_t offset, size_t count,
                           std::string& piece) { return file.ReadAt(offset, count, piece); },
               .original = opened},
              Pruning::OlderCopies);
}

}  // namespace kiv
