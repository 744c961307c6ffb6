#include "qz/base/directories.h"

#include <fmt/chrono.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "qz/base/local_time.h"
#include "qz/base/native_files.h"
#include "qz/base/path_names.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::size_t kColumnsWithoutLetters = 4;
constexpr std::size_t kLongestCreatedPath = 511;

std::uint32_t Capped(std::uint64_t value) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

DirectoryEntry Describe(const fs::path& path, std::string_view prefix) {
  const std::string name = Program_Name_Of(path);
  DirectoryEntry entry{.name = std::string(prefix) + name, .isHidden = name.starts_with('.')};
  if (const auto status = Status_Of(path)) {
    entry.isArchive = S_ISREG(status->st_mode);
    entry.isDirectory = S_ISDIR(status->st_mode);
    entry.isReadOnly = Is_Read_Only(*status);
    entry.size = entry.isDirectory ? 0 : Capped(status->st_size);
    entry.modified = status->st_mtime;
  }
  return entry;
}

std::string Attribute_Letters(const DirectoryEntry& entry) {
  std::string letters;
  if (entry.isArchive) letters += 'A';
  if (entry.isDirectory) letters += 'D';
  if (entry.isHidden) letters += 'H';
  if (entry.isReadOnly) letters += 'R';
  return letters;
}

}  // namespace

WinError List_Directory_Files(std::string_view path, ListingKind kind,
                              std::vector<DirectoryEntry>& entries, bool withPath) {
  const bool isPattern = Has_Wildcards(File_Name_Part(path));
  if (!isPattern && Leads_To_Directory(Native_Path(path))) {
    return List_Directory_Files(Add_Backslash(path) + "*.*", kind, entries, withPath);
  }
  const Matches matches = Find_Matches(path);
  if (isPattern && matches.error == WinError::FileNotFound) return WinError::None;
  if (Failed(matches.error)) return matches.error;
  if (!isPattern && kind == ListingKind::Directories) return WinError::FileNotFound;

  for (const fs::path& match : matches.paths) {
    DirectoryEntry entry = Describe(match, withPath ? Dir_Prefix(path) : "");
    const ListingKind excluding = entry.isDirectory ? ListingKind::Files : ListingKind::Directories;
    if (kind != excluding) entries.push_back(std::move(entry));
  }
  return WinError::None;
}

int List_Directory_To_Records(
    std::string_view pattern, ListingKind kind, std::size_t columnCount,
    const std::function<bool(std::span<const std::string> columns)>& appendRecord) {
  if (pattern.empty() || columnCount < kColumnsWithoutLetters)
    return -Number_Of(WinError::InvalidParameter);
  std::vector<DirectoryEntry> entries;
  if (const WinError error = List_Directory_Files(pattern, kind, entries); Failed(error)) {
    return -Number_Of(error);
  }
  for (const DirectoryEntry& entry : entries) {
    const std::tm local = Local_Time_Parts(entry.modified);
    std::vector columns{entry.name, std::to_string(entry.size), fmt::format("{:%Y%m%d}", local),
                        fmt::format("{:%H%M%S}", local)};
    if (columnCount > kColumnsWithoutLetters) columns.push_back(Attribute_Letters(entry));
    if (!appendRecord(columns)) return -Number_Of(WinError::WriteFault);
  }
  return static_cast<int>(entries.size());
}

bool Test_Path_Kind(std::string_view path, bool directory) {
  if (path.empty()) return false;
  const Matches matches = Find_Matches(path);
  return !matches.paths.empty() && Leads_To_Directory(matches.paths.front()) == directory;
}

bool Is_Directory(std::string_view path) {
  const auto status = Status_Of(Native_Path(path));
  return status ? S_ISDIR(status->st_mode) : Is_Root_Name(path);
}

bool Path_Exists(std::string_view path) {
  return Status_Of(Native_Path(path)) || Is_Root_Name(path);
}

bool Remove_Path(std::string_view path) {
  const fs::path native = Native_Path(path);
  return Is_Real_Directory(native) ? rmdir(native.c_str()) == 0
                                   : !Failed(Delete_Entry(native, false));
}

std::int32_t File_Size(std::string_view path) {
  const auto status = Status_Of(Native_Path(path));
  return status ? static_cast<std::int32_t>(status->st_size) : -1;
}

std::int32_t File_Time(std::string_view path) {
  const auto status = Status_Of(Native_Path(path));
  return status ? static_cast<std::int32_t>(status->st_mtime) : -1;
}

WinError Create_Directory(std::string_view path) {
  const fs::path native = Native_Path(path);
  if (mkdir(native.c_str(), kNewDirectoryMode) == 0) return WinError::None;
  return errno == ENOENT ? WinError::PathNotFound : Win_Error(errno, native);
}

WinError Create_Directory_Path(std::string_view path, bool includingLastPart) {
  path = path.substr(0, kLongestCreatedPath);
  if (!includingLastPart) path = Dir_Prefix(path);
  if (path.empty()) return WinError::None;
  fs::path walked;
  for (const fs::path& part : Native_Path(path)) {
    walked /= part;
    if (Leads_To_Directory(walked)) continue;
    const WinError error = Outcome_Of(mkdir(walked.c_str(), kNewDirectoryMode), walked);
    if (Failed(error) && !Leads_To_Directory(walked)) return error;  // unless another just made it
  }
  return WinError::None;
}

std::string Get_Current_Dir() {
  std::error_code ignored;
  return Program_Path(fs::current_path(ignored));
}

WinError Set_Current_Dir(std::string_view path) {
  const fs::path native = Native_Path(path);
  return Outcome_Of(chdir(native.c_str()), native);
}

bool Change_Dir(std::string_view path) { return !Failed(Set_Current_Dir(path)); }

std::uint32_t Disk_Free_MiB(std::string_view drive, const std::function<void()>& raiseDiskError) {
  std::string root(drive.empty() ? "." : drive);
  if (drive.size() == 1 && Is_Letter(drive.front())) root += ':';
  struct statvfs disk {};
  const bool known = statvfs(Native_Path(Add_Backslash(root)).c_str(), &disk) == 0;
  const std::uint32_t free = known ? Blocks_To_MiB(disk.f_bavail, disk.f_frsize) : 0;
  if (free == 0 && raiseDiskError) raiseDiskError();
  return free;
}

std::uint32_t Blocks_To_MiB(std::uint64_t blocks, std::uint64_t blockSize) {
  constexpr std::uint64_t kMiB = 1 << 20;
  return Capped(blocks * blockSize / kMiB);
}

}  // namespace kiv
