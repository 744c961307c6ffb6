#include "qz/interpreter/stop_file.h"

#include <optional>
#include <system_error>

#include <fmt/format.h>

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

}  // namespace

void Watch_Stop_File() {
  const fs::path path = Stop_File_Path();
  std::error_code error;
  firstWriteTime = Write_Time(path, error);
  if (firstWriteTime) return;
  // Without truncating: another copy may have made it just now, and would take that for a touch.
  // Every user of the installation may write its folder: what another left at the name, a link
  // that would have the file made wherever it leads, or a pipe, is not made through, and there is
  // no watch.
  File made;
  if (Open_Side_File(made, path, O_RDONLY | O_CREAT) == WinError::CantAccessFile) {
    Log_Force_Line(
        fmt::format("{} is not a file of its own (a link, a pipe or the like) (system "
                    "error {}), so this program does not end when the launcher asks",
                    path.string(), Number_Of(WinError::CantAccessFile)));
    return;
  }
  // Every user who may change the installation may have to ask through it.
  Share_With_Installation(path, Installation_Bits(Start_Configuration().baseDirectory));
  firstWriteTime = Write_Time(path, error);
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
