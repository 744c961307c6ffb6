#include "qz/base/log_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/code_page.h"
#include "platform/log_opening.h"
#include "platform/paths.h"
#include "qz/base/language.h"
#include "qz/base/native_files.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr int kLastRotationNumber = 99;

bool Names_File(const std::filesystem::path& path, const struct stat& file) {
  struct stat named {};
  return stat(path.c_str(), &named) == 0 && Is_Same_File(named, file);
}

// Every later write tries the file again, and says nothing more.
void Tell_Unopened(const std::filesystem::path& path, const LogOpening& opening) {
  const std::string text = Localized_Format(
      {"{}: sin registro: no se pudo abrir {}: {}\n", "{}: no log: {} could not be opened: {}\n",
       "{}: sem registro: não se pôde abrir {}: {}\n"},
      From_Utf8(program_invocation_short_name), From_Utf8(path.string()), Why_Not_Opened(opening));
  Write_Fully(STDERR_FILENO, To_Utf8(text));
}

}  // namespace

WinError LogFile::Open(std::string_view name, bool writeThrough) {
  std::lock_guard lock(mutex_);
  if (IsOpen()) return WinError::None;
  std::error_code ignored;
  path_ =
      std::filesystem::absolute(Native_Path(name), ignored);  // the program may change directory
  writeThrough_ = writeThrough;
  rotationFailed_ = false;
  return OpenPath();
}

void LogFile::Close() {
  std::lock_guard lock(mutex_);
  CloseDescriptor();
}

LogFile::Appended LogFile::Append(std::string_view text) {
  std::lock_guard lock(mutex_);
  Appended result;
  if (!IsOpen()) return result;
  result.rotated = RotateIfFull(text.size());
  if (result.rotated) result.error = OpenPath();
  if (IsOpen() && !Write_Fully(descriptor_, text)) result.error = Win_Error(errno, path_);
  return result;
}

void LogFile::AppendFromCrash(std::string_view text) const { Write_Fully(descriptor_, text); }

void LogFile::Flush() {
  std::lock_guard lock(mutex_);
  if (IsOpen()) fdatasync(descriptor_);
}

WinError LogFile::OpenPath() {
  const LogOpening opening = Open_Log(path_.c_str(), writeThrough_ ? O_DSYNC : 0, kNewFileMode);
  descriptor_ = opening.descriptor;
  if (!IsOpen()) {
    if (!std::exchange(toldUnopened_, true)) Tell_Unopened(path_, opening);
    return opening.refusal != LogRefusal::None ? Error_Of(opening)
                                               : Win_Error(opening.systemError, path_);
  }
  if (lseek(descriptor_, 0, SEEK_END) == 0) startedEmpty_ = true;
  return WinError::None;
}

void LogFile::CloseDescriptor() {
  if (IsOpen()) close(descriptor_.exchange(-1));
}

bool LogFile::RotateIfFull(std::size_t addition) {
  struct stat file {};
  if (rotationFailed_ || fstat(descriptor_, &file) != 0) return false;
  if (file.st_size + static_cast<std::int64_t>(addition) <= kLargestSize) return false;
  // Another process that shares the log may have set it aside already.
  rotationFailed_ = Names_File(path_, file) && !Rotate_Log_File(path_);
  if (rotationFailed_) return false;
  CloseDescriptor();
  return true;
}

bool Rotate_Log_File(const std::filesystem::path& path) {
  const std::string name = path.filename();
  for (int number = 1; number <= kLastRotationNumber; ++number) {
    const std::string numbered = fmt::format("{}{}.log", Copy_Until_Char(name, '.'), number);
    if (Rename_Without_Replacing(path, path.parent_path() / numbered)) return true;
  }
  return false;
}

}  // namespace kiv
