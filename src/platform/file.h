// Files by native path, answering Windows error numbers.
#pragma once

#include <fcntl.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/win_error.h"

namespace kiv {

// Owns a descriptor of any kind: file, pipe or socket.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor() { Close(); }

  bool IsOpen() const { return descriptor_ >= 0; }
  int Get() const { return descriptor_; }
  int Release() { return std::exchange(descriptor_, -1); }
  void Close();

 private:
  int descriptor_ = -1;
};

// An open file. Interrupted and short transfers are completed; children do not inherit it.
class File : public Descriptor {
 public:
  using Descriptor::Descriptor;

  // `flags` are those of open(2). A directory is refused.
  WinError Open(const fs::path& path, int flags, mode_t mode = 0666);

  // Stands for the share modes: fails with SharingViolation while another open holds the file in
  // a way that conflicts. Ends when the file is closed.
  WinError LockShared();
  WinError LockExclusive();

  // Fewer than `count` bytes only at the end of the file.
  WinError Read(size_t count, std::string& bytes) const;
  WinError ReadAt(uint64_t offset, size_t count, std::string& bytes) const;
  WinError Write(std::string_view bytes) const;
  WinError WriteAt(uint64_t offset, std::string_view bytes) const;

  // 0 when the size cannot be read, as where the file's state is kept by name on a share and the
  // file has been renamed: where 0 would be taken for the file's size, use the other.
  uint64_t Size() const;
  WinError Size(uint64_t& size) const;
  WinError Truncate(uint64_t size) const;
  WinError Sync() const;
};

WinError Read_Whole_File(const fs::path& path, std::string& bytes);
std::optional<std::string> Read_Whole_File(const fs::path& path);

// A folder of this user's alone, made new beside a file, in which a library that makes a file by
// its name, and follows a link that stands there, can write a draft of it that no other user can
// reach; a rename then puts the draft in place, on the same file system. The folder is locked while
// it lives, where the file system keeps such locks, and goes with what it holds; one that a killed
// process left goes at a later sweep of the folder that holds it (Sweep_Abandoned_Replacements).
class DraftFolder {
 public:
  explicit DraftFolder(const fs::path& beside);
  DraftFolder(const DraftFolder&) = delete;
  DraftFolder& operator=(const DraftFolder&) = delete;
  ~DraftFolder();

  // None once the folder is there.
  WinError Error() const { return error_; }
  // The system's number of the failure, 0 without one.
  int SystemError() const { return systemError_; }
  // Where the draft of a file of that name goes.
  fs::path Draft(const fs::path& name) const { return path_ / name.filename(); }

 private:
  fs::path path_;
  Descriptor folder_;
  WinError error_ = WinError::None;
  int systemError_ = 0;
};

// Writes a new version of a file beside it. Commit() puts it in the file's place, with the file's
// permissions, and syncs the folder; without a successful Commit() the file stays as it was, or,
// where only the sync of the folder failed, holds the new version that a power cut may take back.
class FileReplacement {
 public:
  // A locked new version is known to have a live writer even where the number in its name means
  // nothing, as in a folder that other machines share (Hold_While_Written). A library that writes
  // the file itself may want to lock it, and takes it unlocked.
  enum class Holding { Unlocked, Locked };
  // A library that writes the new version itself makes it again by its name, and follows a link
  // that another user of the folder may have put there meanwhile: for such a one the new version
  // is made in a DraftFolder beside the file, and renamed from there.
  enum class Drafting { Beside, InOwnFolder };

  // The new version is made with `mode`, or by default with the modes of the file that it
  // replaces, or for a new file 0666 under the umask, and never wider for a moment.
  explicit FileReplacement(const fs::path& target, Holding holding = Holding::Locked,
                           Drafting drafting = Drafting::Beside,
                           std::optional<mode_t> mode = std::nullopt);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // The first failure is remembered, and Commit() answers it too.
  WinError Write(std::string_view bytes);
  // Through the new version itself, never by its name, at which another user of the folder may
  // have put a link meanwhile. Times go last, as a write changes them.
  WinError SetMode(mode_t mode) const;
  WinError AddModeBits(mode_t bits) const;
  // Those of its last access and of its last change, as utimensat(2) takes them.
  WinError SetTimes(const std::array<struct timespec, 2>& times) const;
  WinError Commit();
  // The new version has taken the file's place, whatever Commit() answered.
  bool InPlace() const { return inPlace_; }

  // For libraries that want to write the new version themselves (see Drafting).
  const fs::path& TemporaryPath() const { return temporary_; }

 private:
  fs::path target_;
  // Goes after the new version that it holds.
  std::optional<DraftFolder> drafts_;
  fs::path temporary_;
  File file_;
  WinError error_ = WinError::None;
  bool inPlace_ = false;
};

WinError Replace_File(const fs::path& path, std::string_view bytes);

// For what a process leaves under a name that carries its number: that process has ended, and the
// entry, of this type (S_IFREG, S_IFDIR), is this user's own. A number that has been given to
// another process since only puts off a sweep.
bool Left_By_Ended_Process(const fs::path& path, pid_t owner, mode_t type);

// A new version of a file, or a draft of a copy, that its writer holds so is known to have a live
// writer wherever the number in its name means nothing, as to a program of another machine that
// shares the folder: it is locked with a lock of each kind, a whole-file lock and a byte-range
// lock, so that such a program sees whichever kind the share carries between machines, as NFS
// mounted with local_lock=flock carries only byte-range locks and a FUSE share that forwards locks
// only whole-file ones. For a file open for writing.
void Hold_While_Written(File& file);
// Whether the writer of such a file holds it still, as this process finds by trying each lock for
// a moment: a share may answer a question about a lock and still grant it. Held where either lock
// is refused, and where neither can be tried at all. The locks tried go with the file's close.
bool Is_Held_While_Written(File& file);

// Removes from the folder the new versions, and the drafts of copies kept aside, that were never
// put in place because their process ended first, whichever user's they were, and this user's
// draft folders that their process left, with what they hold. Those of a process that is alive,
// that anyone holds (Is_Held_While_Written), or that this user cannot open to tell, stay, and so
// does what no lock could tell of while a fresh holder mark of another machine stands in the folder
// (Another_Machine_Holds_In), whose number may be any of them: a drafts folder beside any such
// mark, a new version beside one whose lock this process cannot see.
void Sweep_Abandoned_Replacements(const fs::path& folder);

}  // namespace kiv
