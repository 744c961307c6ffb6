// A log's file: appended to by several processes at once, and set aside when it nears 2 GB.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "platform/win_error.h"

namespace kiv {

// Safe on any thread.
class LogFile {
 public:
  static constexpr std::int64_t kLargestSize = 0x7700'0000;

  struct Appended {
    WinError error = WinError::None;
    bool rotated = false;
  };

  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile() { Close(); }

  // Creates the file when missing; a link at its name that another user of the folder may have put
  // there is refused (Open_Log). Does nothing when it is open. The first open that fails says so
  // on standard error, with why: the program then runs without its log.
  WinError Open(std::string_view name, bool writeThrough);
  bool IsOpen() const { return descriptor_ >= 0; }
  void Close();

  // Whether an open has found the file empty since this was last asked.
  bool TakeStartedEmpty() { return startedEmpty_.exchange(false); }

  // Text for a closed file is dropped.
  Appended Append(std::string_view text);
  // Takes no lock and allocates nothing.
  void AppendFromCrash(std::string_view text) const;
  void Flush();

 private:
  WinError OpenPath();
  void CloseDescriptor();
  bool RotateIfFull(std::size_t addition);

  std::mutex mutex_;
  std::filesystem::path path_;
  bool writeThrough_ = false;
  bool rotationFailed_ = false;
  // Its program has said on standard error that it has no log.
  bool toldUnopened_ = false;
  std::atomic<int> descriptor_ = -1;
  std::atomic<bool> startedEmpty_ = false;
};

// Renames "dir/qz.x.log" to the first free name of "dir/qz1.log" to "dir/qz99.log".
bool Rotate_Log_File(const std::filesystem::path& path);

}  // namespace kiv
