// Copying, moving, renaming and deleting files and trees, by program path.
//
// Symbolic links inside a source tree are copied, moved or deleted themselves, never followed. With
// `clear`, read-only files are overwritten and deleted like any other. A file that somebody holds
// without sharing is left alone (SharingViolation). A failed copy or move leaves source and target
// as they were.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/win_error.h"

namespace kiv {

// Added to the first error when some files failed and others did not.
inline constexpr int kPartialFailure = 16000;

enum class FileOperation {
  Copy = 1,    // overwrites, and keeps the source's times
  Move = 2,    // overwrites only with `clear`
  Rename = 3,  // never overwrites
  Delete = 4,
  RemoveDirectory = 5,
};

// One file; Move and Rename also take a directory.
WinError File_Operation(FileOperation kind, std::string_view source, std::string_view target = {},
                        bool clear = false);

// Makes a read-only file writable.
void Clear_Attributes(std::string_view name);

// A file, the files that match a pattern, or a directory with its files. Gives 0, an error number
// or kPartialFailure plus one. What does not exist needs no deleting, and gives 0.
int Delete_Files(std::string_view path, bool clear, bool recursive);

// The numbers are those of a message box's buttons.
enum class TreeProgress { GoOn = 1, Stop = 2, Retry = 4 };

struct TreeCopyOptions {
  FileOperation mode = FileOperation::Copy;  // Copy, Move or Rename
  bool clear = false;
  bool recursive = false;
  // Told of every file after its operation.
  std::function<TreeProgress(const std::string& target, WinError outcome)> progress;
  // Called before every file's operation, to keep a rollback copy of its target. An error leaves
  // that file untouched and stops the copy with it.
  std::function<WinError(const std::string& target)> saveBackstep;
  // Called with native paths before every file's operation and before every directory is made
  // (once, however often the operation is retried). An error leaves that entry untouched and stops
  // the copy with it.
  std::function<WinError(const fs::path& source, const fs::path& target)> beforeEach;
  // Told of every directory that it makes, with its native path, before anything goes into it.
  std::function<void(const fs::path& made)> folderMade;
};

// The source is a file, a pattern or a directory (its contents); the target a new name, a pattern
// (see Wildcard_Name_Map) or an existing directory. A file "do.copy" is deleted, not copied. Goes
// on after a failure. Gives what Delete_Files gives, negated when `progress` stopped it.
int Tree_Copy(std::string_view source, std::string_view target, const TreeCopyOptions& options);

}  // namespace kiv
