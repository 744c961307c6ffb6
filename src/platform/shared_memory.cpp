/*
 * Keeps blocks as files in the runtime directory and maps them into memory. Mapping a block also
 * joins its presence lock, so a file without users is a leftover that may be unlinked. Create,
 * Open and Close hold an exclusive lock on the folder while they open, join or remove files, which
 * keeps these steps from interleaving between processes. IsOpen follows the mapping, which Map
 * sets last.
 */
#include "platform/shared_memory.h"

#include <sys/file.h>
#include <sys/mman.h>

#include "platform/presence_lock.h"

namespace kiv {
namespace {

constexpr std::string_view kExtension = ".block";

fs::path Block_Path(std::string_view name) {
  return Runtime_Directory() / Hashed_File_Name(name).append(kExtension);
}

// Held while blocks come and go, so that no sweep takes one that is just being made.
Descriptor Lock_Block_Folder() {
  Descriptor folder = Open_Folder(Runtime_Directory());
  TEMP_FAILURE_RETRY(flock(folder.Get(), LOCK_EX));
  return folder;
}

void Remove_If_Unused(const fs::path& path) {
  File file;
  if (!Failed(file.Open(path, O_RDWR)) && !presence::Has_Other_Users(file)) unlink(path.c_str());
}

void Sweep_Unused_Blocks() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Runtime_Directory(), error)) {
    if (entry.path().extension() == kExtension) Remove_If_Unused(entry.path());
  }
}

}  // namespace

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    file_ = std::move(other.file_);
    // Moving a span only copies it, so the source must be emptied, or both objects would unmap the
    // same memory.
    bytes_ = std::exchange(other.bytes_, {});
  }
  return *this;
}

WinError SharedMemory::Create(std::string_view name, size_t size) {
  Close();
  const Descriptor folderLock = Lock_Block_Folder();
  // Once leftovers are gone, a file that O_EXCL still runs into belongs to a block in use.
  Sweep_Unused_Blocks();
  path_ = Block_Path(name);
  WinError error = file_.Open(path_, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (Failed(error)) return error;
  // Reserved now: running out of room on a mapped page would be a signal, not an error.
  error = Win_Error(posix_fallocate(file_.Get(), 0, static_cast<off_t>(size)));
  // A size of 0 does not get this far: posix_fallocate rejects it with EINVAL, which becomes
  // InvalidParameter.
  if (!Failed(error)) error = Map(size);
  if (Failed(error)) {
    file_.Close();
    unlink(path_.c_str());
  }
  return error;
}

WinError SharedMemory::Open(std::string_view name) {
  Close();
  const Descriptor folderLock = Lock_Block_Folder();
  path_ = Block_Path(name);
  // A leftover of this name goes first, so that the caller gets FileNotFound and not stale
  // contents.
  Remove_If_Unused(path_);
  WinError error = file_.Open(path_, O_RDWR);
  uint64_t size = 0;
  if (!Failed(error)) error = file_.Size(size);
  if (!Failed(error)) error = Map(size);
  if (Failed(error)) file_.Close();
  return error;
}

WinError SharedMemory::Map(size_t size) {
  if (!presence::Join(file_)) return Win_Error(errno);
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file_.Get(), 0);
  if (address == MAP_FAILED) return Win_Error(errno);
  bytes_ = {static_cast<char*>(address), size};
  return WinError::None;
}

void SharedMemory::Close() {
  if (!IsOpen()) return;
  const Descriptor folderLock = Lock_Block_Folder();
  munmap(bytes_.data(), bytes_.size());
  bytes_ = {};
  // Closed before the check, so that this object does not count as a user of its own block.
  file_.Close();
  Remove_If_Unused(path_);
}

bool SharedMemory::HasOtherUsers() const { return presence::Has_Other_Users(file_); }

}  // namespace kiv
