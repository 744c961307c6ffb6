/*
 * Turns program paths into native paths and member names, collects the files that a pattern names,
 * and compares and sets file times. Find_Sources splits off the pattern's last part, and
 * Add_Source walks down from each match, extending the disk path and the member name together.
 * What cannot be read is left out without ending the search.
 */
#include "platform/archives/archive_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/code_page.h"

namespace kiv {
namespace {

constexpr std::time_t kTimeStep = 2;

// Drive, root and ".." go, so that C:\a\..\b.txt and ..\b.txt both become b.txt. An empty part, as
// after a trailing separator, would put a slash at the end.
fs::path Member_Path(std::string_view programPath) {
  if (programPath.size() >= 2 && programPath[1] == ':') programPath.remove_prefix(2);
  std::string name = To_Utf8(programPath);
  std::ranges::replace(name, '\\', '/');
  fs::path member;
  for (const fs::path& part : fs::path(name).lexically_normal().relative_path()) {
    if (!part.empty() && part != "." && part != "..") member /= part;
  }
  return member;
}

std::vector<fs::path> Sorted_Entries(const fs::path& directory) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    entries.push_back(entry->path());
  }
  // The system lists entries in no fixed order.
  std::ranges::sort(entries);
  return entries;
}

void Add_Source(std::vector<SourceFile>& sources, const fs::path& path, const fs::path& member,
                Descent descent) {
  std::error_code ignored;
  if (fs::is_regular_file(path, ignored)) return sources.push_back({path, member});
  if (!fs::is_directory(path, ignored)) return;

  // A root or "." has an empty member name, so only its contents are listed.
  if (!member.empty()) sources.push_back({path, member, true});
  if (descent == Descent::ItselfOnly) return;
  for (const fs::path& entry : Sorted_Entries(path)) {
    // Below a directory, entries stand for themselves alone unless the whole tree is wanted. Even
    // then a link to a directory gets an entry but is not entered.
    const bool descends = descent == Descent::WholeTree && !fs::is_symlink(entry, ignored);
    Add_Source(sources, entry, member / entry.filename(),
               descends ? Descent::WholeTree : Descent::ItselfOnly);
  }
}

}  // namespace

fs::path ArchiveContext::Resolve(std::string_view programPath) const {
  if (Is_Rooted_Path(programPath)) return Native_Path(programPath);
  if (const auto inside = Path_Inside(directory, programPath)) return *inside;
  return Native_Path(Program_Path(directory) + '\\' + std::string(programPath));
}

std::vector<SourceFile> Find_Sources(const ArchiveContext& context, std::string_view pattern,
                                     Descent descent) {
  std::vector<SourceFile> sources;
  const std::string_view folder = pattern.substr(0, pattern.find_last_of("\\/") + 1);
  const std::string_view name = pattern.substr(folder.size());
  if (name.find_first_of("*?") == name.npos) {
    if (!pattern.empty())
      Add_Source(sources, context.Resolve(pattern), Member_Path(pattern), descent);
    return sources;
  }
  for (const fs::path& entry :
       Sorted_Entries(folder.empty() ? context.directory : context.Resolve(folder))) {
    if (!Matches_Wildcards(name, From_Utf8(entry.filename().string()))) continue;
    // With ItsFiles, a directory that matches wildcards gives just its own entry.
    Add_Source(sources, entry, Member_Path(folder) / entry.filename(),
               descent == Descent::WholeTree ? descent : Descent::ItselfOnly);
  }
  return sources;
}

bool Are_Same_File(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

std::optional<std::time_t> Modification_Time(const fs::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_mtime;
}

std::array<struct timespec, 2> Modification_Times(std::time_t time) {
  // The order is utimensat's: access time first, then modification time.
  return {{{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = time, .tv_nsec = 0}}};
}

void Set_Modification_Time(const fs::path& path, std::time_t time) {
  utimensat(AT_FDCWD, path.c_str(), Modification_Times(time).data(), 0);
}

// A missing local file is never new enough. Local 100 passes against member 101, as both halve to
// 50, but local 99 fails against 100.
bool Is_At_Least_As_New(const fs::path& local, std::time_t memberTime) {
  const auto localTime = Modification_Time(local);
  return localTime && *localTime / kTimeStep >= memberTime / kTimeStep;
}

WinError Create_Parent_Directories(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  return error ? Win_Error(error.value()) : WinError::None;
}

}  // namespace kiv
