#include "qz/base/updates/backsteps.h"

#include <fmt/format.h>

#include "platform/file.h"
#include "platform/log_opening.h"
#include "qz/base/directories.h"
#include "qz/base/file_operations.h"
#include "qz/base/path_names.h"
#include "qz/base/updates/installation_modes.h"
#include "qz/base/updates/move_journal.h"

namespace kiv {
namespace {

void Delete_Generation(std::string_view base, int generation) {
  Delete_Files(Backstep_Path(base, generation), /*clear=*/true, /*recursive=*/true);
}

// A generation that is not there has nothing to move.
WinError Renumber(std::string_view base, int from, int to) {
  const WinError error =
      File_Operation(FileOperation::Rename, Backstep_Path(base, from), Backstep_Path(base, to));
  return error == WinError::FileNotFound || error == WinError::PathNotFound ? WinError::None
                                                                            : error;
}

BackstepSaving Not_Saved(WinError error, std::string file) {
  return {.error = error, .file = std::move(file), .reason = Win_Error_Text(error)};
}

// Other users who may change the installation may write the generation's folder: a link or a
// pipe that one of them may have put at the name is refused, as a log's is.
BackstepSaving Append(const std::string& path, std::string_view text) {
  const LogOpening opening = Open_Log(Native_Path(path).c_str(), 0, 0666);
  if (!opening.IsOpen())
    return {.error = Error_Of(opening), .file = path, .reason = Why_Not_Opened(opening)};
  const File file(opening.descriptor);
  if (const WinError error = file.Write(text); Failed(error)) return Not_Saved(error, path);
  return {};
}

}  // namespace

std::string Backstep_Root(std::string_view baseDirectory) {
  return fmt::format(R"({}\versions\backstep)", baseDirectory);
}

std::string Backstep_Path(std::string_view baseDirectory, int generation) {
  return fmt::format(R"({}\backstep{})", Backstep_Root(baseDirectory), generation);
}

WinError Rotate_Backsteps(std::string_view baseDirectory) {
  Delete_Generation(baseDirectory, kBackstepGenerations);
  // One that cannot move up keeps every newer one where it is, the newest too, which the next
  // update would then add to: the first that failed says why.
  WinError failed = WinError::None;
  for (int generation = kBackstepGenerations - 1; generation >= 1; --generation) {
    const WinError error = Renumber(baseDirectory, generation, generation + 1);
    if (!Failed(failed)) failed = error;
  }
  if (Failed(failed)) return failed;
  // A power cut must not bring back a generation 1 that the next update then adds to. Where there
  // is no store yet, there was nothing to rotate.
  const WinError synced = Sync_Folder_Of(Native_Path(Backstep_Path(baseDirectory, 1)));
  return synced == WinError::FileNotFound || synced == WinError::PathNotFound ? WinError::None
                                                                              : synced;
}

WinError Rotate_Backsteps(std::string_view baseDirectory, MoveJournal& journal) {
  const auto path = [&](int generation) {
    return Native_Path(Backstep_Path(baseDirectory, generation));
  };
  const auto exists = [&](int generation) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path(generation), ignored));
  };
  if (exists(kBackstepGenerations)) {
    if (const WinError error = journal.Set_Aside(path(kBackstepGenerations)); Failed(error))
      return error;
  }
  for (int generation = kBackstepGenerations - 1; generation >= 1; --generation) {
    if (!exists(generation)) continue;
    if (const WinError error = journal.Rename(path(generation), path(generation + 1));
        Failed(error))
      return error;
  }
  // The first update of an installation makes the store; where it cannot, the generation fails.
  Create_Shared_Directory_Path(Backstep_Root(baseDirectory), Installation_Bits(baseDirectory));
  return journal.Make_Folder(path(1));
}

BackstepSaving Save_Backstep_Copy(std::string_view baseDirectory, std::string_view target) {
  // Another user who may change the installation may have to put back or roll back the step that
  // this generation belongs to.
  const mode_t shared = Installation_Bits(baseDirectory);
  const std::string generation = Backstep_Path(baseDirectory, 1) + '\\';
  if (const WinError error = Create_Shared_Directory_Path(generation, shared); Failed(error))
    return Not_Saved(error, generation);
  if (BackstepSaving marked = Append(generation + "BS_ren", ""); Failed(marked.error))
    return marked;
  if (!Path_Exists(target))
    return Append(generation + std::string(kBackstepNewFiles), fmt::format("{}\n", target));

  const std::string copy =
      generation + Program_Path(Native_Path(target).lexically_relative(Native_Path(baseDirectory)));
  WinError error = Create_Shared_Directory_Path(Dir_Prefix(copy), shared);
  if (!Failed(error)) error = File_Operation(FileOperation::Copy, target, copy, /*clear=*/true);
  return Failed(error) ? Not_Saved(error, copy) : BackstepSaving{};
}

}  // namespace kiv
