// Named blocks of memory shared between this user's processes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace kiv {

// A block lives while any process has it open. Its name goes with the last one to close it; what
// killed processes leave behind is swept away by the next Create().
class SharedMemory {
 public:
  SharedMemory() = default;
  SharedMemory(SharedMemory&& other) noexcept { *this = std::move(other); }
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  ~SharedMemory() { Close(); }

  // A new block of zeros. AlreadyExists while a block of that name is in use.
  WinError Create(std::string_view name, size_t size);
  // FileNotFound when nobody has a block of that name open.
  WinError Open(std::string_view name);
  void Close();

  bool IsOpen() const { return !bytes_.empty(); }
  std::span<char> Bytes() const { return bytes_; }

  // Whether anyone else has the block open.
  bool HasOtherUsers() const;

 private:
  WinError Map(size_t size);

  fs::path path_;
  File file_;
  std::span<char> bytes_;
};

}  // namespace kiv
