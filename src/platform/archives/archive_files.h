// What the archive formats share: finding the files to pack, and putting members on the disk.
// Nothing here depends on the current directory, so any thread may call.
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace kiv {

struct ArchiveContext {
  // Absolute. Relative names start here, and nothing is extracted outside it.
  fs::path directory;
  // Both take Windows-1252 texts; the second hears of each file that was handled.
  std::function<void(std::string_view)> reportFailure = [](std::string_view) {};
  std::function<void(std::string_view)> reportProgress = [](std::string_view) {};

  fs::path Resolve(std::string_view programPath) const;
};

struct SourceFile {
  fs::path path;
  std::string member;  // UTF-8, with '/', and without a root or ".."
  bool isDirectory = false;
};

// What a directory that is named stands for.
enum class Descent { ItselfOnly, ItsFiles, WholeTree };

// What a program path names; its last part may hold wildcards. Within a tree, links to directories
// are not followed.
std::vector<SourceFile> Find_Sources(const ArchiveContext& context, std::string_view pattern,
                                     Descent descent);

bool Are_Same_File(const fs::path& a, const fs::path& b);

std::optional<std::time_t> Modification_Time(const fs::path& path);
// Follows a link at the name: for files of the user's own.
void Set_Modification_Time(const fs::path& path, std::time_t time);
// For a file's new version (FileReplacement::SetTimes): that time of change, its access time left.
std::array<struct timespec, 2> Modification_Times(std::time_t time);

// Archives keep times in steps of two seconds.
bool Is_At_Least_As_New(const fs::path& local, std::time_t memberTime);

WinError Create_Parent_Directories(const fs::path& path);

}  // namespace kiv
