// Reads a file byte by byte from some position, seeing it as it is now: the files that programs
// read by name may grow or be rewritten between two reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"

namespace kiv {

class FileCursor {
 public:
  // Nothing when the position lies before the start. The file must outlive the cursor. Where the
  // end cannot be found, as when the file's size cannot be read, the cursor reads nothing and
  // gives that error: it is never the end of an empty file.
  static std::optional<FileCursor> At(const File& file, std::int64_t position, bool fromEnd) {
    if (fromEnd) {
      std::uint64_t size = 0;
      if (const WinError error = file.Size(size); Failed(error)) {
        FileCursor unreadable(file, 0);
        unreadable.error_ = error;
        return unreadable;
      }
      position += static_cast<std::int64_t>(size);
    }
    if (position < 0) return std::nullopt;
    return FileCursor(file, position);
  }

  std::int64_t Position() const { return position_; }
  WinError Error() const { return error_; }

  // Nothing at the end of the file, or after an error.
  std::optional<char> Peek() {
    if (next_ == buffer_.size()) Refill();
    if (next_ == buffer_.size()) return std::nullopt;
    return buffer_[next_];
  }

  std::optional<char> Next() {
    const std::optional<char> byte = Peek();
    if (byte) {
      ++next_;
      ++position_;
    }
    return byte;
  }

  // Fewer bytes only at the end of the file, or after an error.
  std::string Read(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count && Peek()) bytes += *Next();
    return bytes;
  }

 private:
  static constexpr std::size_t kBufferSize = 1024;

  FileCursor(const File& file, std::int64_t position) : file_(&file), position_(position) {}

  void Refill() {
    next_ = 0;
    if (!Failed(error_)) error_ = file_->ReadAt(position_, kBufferSize, buffer_);
    if (Failed(error_)) buffer_.clear();
  }

  const File* file_;
  std::int64_t position_;
  std::string buffer_;
  std::size_t next_ = 0;
  WinError error_ = WinError::None;
};

}  // namespace kiv
