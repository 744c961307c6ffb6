// What the file services of this folder share. Everything here takes native paths, so that a tree
// is handled whole even when some names have no Windows-1252 spelling.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace kiv {

inline constexpr mode_t kNewFileMode = 0666;
inline constexpr mode_t kNewDirectoryMode = 0777;

// Of what the path leads to, and of the entry itself should it be a symbolic link.
std::optional<struct stat> Status_Of(const fs::path& path);
std::optional<struct stat> Own_Status_Of(const fs::path& path);

inline bool Is_Read_Only(const struct stat& file) { return (file.st_mode & S_IWUSR) == 0; }
bool Leads_To_Directory(const fs::path& path);
bool Is_Real_Directory(const fs::path& path);  // not a link to one
// What a symbolic link leads to; any other path as it is.
fs::path Followed(const fs::path& path);

// The outcome of a system call on the path that has just returned `result`.
WinError Outcome_Of(int result, const fs::path& path);

// Leaves the reason of a failure in errno.
bool Write_Fully(int descriptor, std::string_view bytes);

struct Matches {
  WinError error = WinError::None;
  std::vector<fs::path> paths;  // in the order of their names
};

Matches Entries_Of(const fs::path& directory, std::string_view pattern = "*");
// What a program path names: one entry, or with wildcards in its last part any number. Finding
// nothing is an error, except for a pattern that stands for a whole directory.
Matches Find_Matches(std::string_view programPath);

std::string Program_Name_Of(const fs::path& path);

// With `clear`, a read-only file is overwritten or deleted like any other.
WinError Copy_Entry(const fs::path& source, const fs::path& target, bool clear);
WinError Move_Entry(const fs::path& source, const fs::path& target, bool clear);
WinError Rename_Entry(const fs::path& source, const fs::path& target);
WinError Delete_Entry(const fs::path& path, bool clear);

// The target of a rename, which may differ from its source in letter case alone.
fs::path Rename_Target(const fs::path& source, std::string_view programPath);

// Adds up the outcomes of an operation on many files.
class Tally {
 public:
  void Count(WinError outcome);
  // A failure that is no file's, and so does not make the result a partial one.
  void Note(WinError error);

  // 0, the first error, or kPartialFailure + the first error.
  int Result() const;

 private:
  WinError firstError_ = WinError::None;
  bool someSucceeded_ = false;
  bool someFailed_ = false;
};

}  // namespace kiv
