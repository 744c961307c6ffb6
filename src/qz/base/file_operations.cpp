/*
 * Carries out single file operations and whole deletions on native paths made from program paths.
 * Delete_Files finds what its path matches and hands that to a Deletion, which walks directories
 * depth first. Each outcome goes into one Tally, so a failure does not stop the walk, and the
 * tally's result becomes the return value.
 */
#include "qz/base/file_operations.h"

#include <unistd.h>

#include "qz/base/native_files.h"
#include "qz/base/path_names.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

struct Deletion {
  void DeleteEntries(const std::vector<fs::path>& entries) {
    for (const fs::path& entry : entries) {
      if (!Is_Real_Directory(entry)) {
        tally.Count(Delete_Entry(entry, clear));
      } else if (recursive) {
        DeleteDirectory(entry);
      }
    }
  }

  void DeleteDirectory(const fs::path& directory) {
    const Matches entries = Entries_Of(directory);
    tally.Note(entries.error);
    DeleteEntries(entries.paths);
    // The entries go first because rmdir takes only an empty directory. Without `recursive` a
    // subdirectory stays, and the failing rmdir is then what reports it.
    tally.Note(Outcome_Of(rmdir(directory.c_str()), directory));
  }

  // Delete_Files fills these by position, and two bools swapped would still compile, so their
  // order matters.
  bool clear;
  bool recursive;
  Tally tally;
};

bool Is_Absence(WinError error) {
  return error == WinError::FileNotFound || error == WinError::PathNotFound;
}

}  // namespace

WinError File_Operation(FileOperation kind, std::string_view source, std::string_view target,
                        bool clear) {
  const bool needsTarget = kind == FileOperation::Copy || kind == FileOperation::Move;
  if (source.empty() || (needsTarget && target.empty())) return WinError::InvalidParameter;
  const fs::path from = Native_Path(source);
  switch (kind) {
    case FileOperation::Copy: return Copy_Entry(Followed(from), Native_Path(target), clear);
    case FileOperation::Move: return Move_Entry(from, Native_Path(target), clear);
    case FileOperation::Rename: return Rename_Entry(from, Rename_Target(from, target));
    case FileOperation::Delete: return Delete_Entry(from, clear);
    case FileOperation::RemoveDirectory: return Outcome_Of(rmdir(from.c_str()), from);
  }
  // Reached only when `kind` holds a number that is no enumerator, such as 6.
  return WinError::InvalidParameter;
}

void Clear_Attributes(std::string_view name) {
  std::error_code ignored;
  fs::permissions(Native_Path(name), fs::perms::owner_write, fs::perm_options::add, ignored);
}

int Delete_Files(std::string_view path, bool clear, bool recursive) {
  path = Trim_Right(path);
  if (path.empty()) return Number_Of(WinError::InvalidParameter);
  const Matches matches = Find_Matches(path);
  if (Failed(matches.error)) return Is_Absence(matches.error) ? 0 : Number_Of(matches.error);

  Deletion deletion{clear, recursive};
  // A directory named outright is emptied of its files and removed even without `recursive`; one
  // that merely matches a pattern is then passed over.
  if (!Has_Wildcards(File_Name_Part(path)) && Is_Real_Directory(matches.paths.front())) {
    deletion.DeleteDirectory(matches.paths.front());
  } else {
    deletion.DeleteEntries(matches.paths);
  }
  return deletion.tally.Result();
}

}  // namespace kiv
