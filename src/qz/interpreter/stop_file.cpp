#include "qz/interpreter/stop_file.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "platform/disk.h"
#include "platform/file.h"
#include "qz/base/start_configuration.h"
#include "qz/base/trace_log.h"
#include "qz/base/updates/installation_modes.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

// Of the file when the watch began; none when there is no watch, or no longer one.
std::optional<fs::file_time_type> firstWriteTime;

fs::path Stop_File_Path() { return Native_Path(Start_Configuration().finishRequestPath); }

std::optional<fs::file_time_type> Write_Time(const fs::path& path, std::error_code& error) {
  const fs::file_time_type time = fs::last_write_time(path, error);
  if (!error) return time;
  if (Is_Lost_Server(Win_Error(error.value()))) Fatal_Lost_Server();
  return std::nullopt;
}

// What stands at the name and is not watched, and why, for a line: the refusal of what is no file
// of its own, or what a failure to open or make it leaves there.
std::string Why_Unwatched(const fs::path& path, WinError error, const DiskRefusal& refusal) {
  if (error == WinError::CantAccessFile) {
    return fmt::format("{} (system error {})", refusal.Line(), Number_Of(error));
  }
  struct stat entry {};
  std::string standing;
  if (lstat(path.c_str(), &entry) == 0) {
    DiskRefusal found;
    Describe_Standing(path, found);
    standing = fmt::format("{} of {} stands there", found.what, User_Named(entry.st_uid));
  } else if (struct stat folder{}; stat(path.parent_path().c_str(), &folder) == 0) {
    standing = fmt::format("nothing stands there, in a folder of {} with mode {:04o}",
                           User_Named(folder.st_uid), folder.st_mode & ALLPERMS);
  } else {
    standing = "nothing can be told of its folder";
  }
  return fmt::format("{} cannot be opened or made (system error {}): {}", path.string(),
                     Number_Of(error), standing);
}

}  // namespace

void Watch_Stop_File() {
  const fs::path path = Stop_File_Path();
  firstWriteTime.reset();
  // Every user of the installation may write its folder: what another left at the name, a link
  // that would have the file made wherever it leads, a pipe, a folder or a device, is neither made
  // through nor watched, and there is no watch.
  File file;
  DiskRefusal refusal;
  WinError error = Open_Side_File(file, path, O_RDONLY, 0666, &refusal);
  if (error == WinError::FileNotFound) {
    // Never truncated: another copy may make it at the same time, and would take that for a touch.
    error = Open_Side_File(file, path, O_RDONLY | O_CREAT | O_EXCL, 0666, &refusal);
    if (!Failed(error)) {
      // Every user who may change the installation may have to ask through it.
      Share_With_Installation(path, Installation_Bits(Start_Configuration().baseDirectory));
    } else if (error == WinError::AlreadyExists) {
      error = Open_Side_File(file, path, O_RDONLY, 0666, &refusal);
    }
  }
  if (Is_Lost_Server(error)) Fatal_Lost_Server();
  // Its time tells, and one that this user may not read is watched all the same.
  if (struct stat entry{}; error == WinError::AccessDenied && lstat(path.c_str(), &entry) == 0 &&
                           S_ISREG(entry.st_mode) && entry.st_nlink == 1)
    error = WinError::None;
  if (Failed(error)) {
    Log_Force_Line(fmt::format("{}, so this program does not end when the launcher asks",
                               Why_Unwatched(path, error, refusal)));
    return;
  }
  std::error_code timeError;
  firstWriteTime = Write_Time(path, timeError);
}

// Only a file that is gone asks to finish. Any other failure to read it ends the watch, as a file
// that cannot be read says nothing about what the launcher wants.
bool Check_Stop_File() {
  if (!firstWriteTime) return false;
  std::error_code error;
  const std::optional<fs::file_time_type> time = Write_Time(Stop_File_Path(), error);
  if (time) return *time != *firstWriteTime;
  if (error == std::errc::no_such_file_or_directory) return true;
  firstWriteTime.reset();
  return false;
}

}  // namespace kiv
