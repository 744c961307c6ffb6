#include "qz/interpreter/stop_file.h"

#include <optional>
#include <system_error>

#include "platform/file.h"
#include "qz/base/start_configuration.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

// Of the file when the watch began; none when there is no watch.
std::optional<fs::file_time_type> firstWriteTime;

fs::path Stop_File_Path() { return Native_Path(Start_Configuration().finishRequestPath); }

std::optional<fs::file_time_type> Write_Time(const fs::path& path) {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(path, error);
  if (!error) return time;
  if (Is_Lost_Server(Win_Error(error.value()))) Fatal_Lost_Server();
  return std::nullopt;
}

}  // namespace

void Watch_Stop_File() {
  const fs::path path = Stop_File_Path();
  firstWriteTime = Write_Time(path);
  if (firstWriteTime) return;
  // Without truncating: another copy may have made it just now, and would take that for a touch.
  File().Open(path, O_RDONLY | O_CREAT);
  firstWriteTime = Write_Time(path);
}

bool Check_Stop_File() { return firstWriteTime && Write_Time(Stop_File_Path()) != firstWriteTime; }

}  // namespace kiv
