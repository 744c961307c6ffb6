#include "platform/disk.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/file.h"

namespace kiv {
namespace {

// Given once, for every open here: no started program inherits the file, and nothing waits on a
// pipe that nobody writes or reads.
constexpr int kEveryOpen = O_NONBLOCK | O_CLOEXEC;

std::string What_Stands(const struct stat& entry) {
  switch (entry.st_mode & S_IFMT) {
    case S_IFLNK: return "a symbolic link";
    case S_IFIFO: return "a named pipe";
    case S_IFDIR: return "a folder";
    case S_IFCHR:
    case S_IFBLK: return "a device";
    case S_IFSOCK: return "a socket";
    case S_IFREG: return entry.st_nlink > 1 ? "a file with a second name" : "a file";
    default: return "something that cannot be told";
  }
}

void Fill(DiskRefusal* refusal, const fs::path& path, const struct stat& entry) {
  if (refusal == nullptr) return;
  *refusal = DiskRefusal{.path = path, .what = What_Stands(entry), .owner = entry.st_uid};
}

// Whether the user database puts `user` in `group`, by its own group or one of its others; nothing
// where it has no account of that number or cannot be asked, as a directory service that is down.
std::optional<bool> Belongs_To_Group(uid_t user, gid_t group) {
  std::vector<char> buffer(16 * 1024);
  passwd account{};
  passwd* found = nullptr;
  int failure = 0;
  while ((failure = getpwuid_r(user, &account, buffer.data(), buffer.size(), &found)) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (failure != 0 || found == nullptr) return {};
  if (account.pw_gid == group) return true;
  int count = 32;
  std::vector<gid_t> groups(count);
  while (getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) < 0)
    groups.resize(count = std::max<int>(count, 2 * static_cast<int>(groups.size())));
  groups.resize(count);
  return std::ranges::find(groups, group) != groups.end();
}

// Leaves a descriptor that open(2) returned for `path`, or -1, in `file`, and its state in
// `status`. An open that was refused for what stands at the name is told by what stands there: a
// pipe without a reader that is opened for writing, a folder opened for writing, and where links
// are not followed, a link.
WinError Take_Opened(File& file, int descriptor, const fs::path& path, bool followsLinks,
                     struct stat& status, DiskRefusal* refusal) {
  if (descriptor < 0) {
    const int failure = errno;
    if ((failure == ELOOP && !followsLinks) || failure == ENXIO || failure == EISDIR) {
      if (refusal != nullptr) Describe_Standing(path, *refusal);
      return WinError::CantAccessFile;
    }
    return Win_Error(failure, path);
  }
  file = File(descriptor);
  if (fstat(descriptor, &status) != 0) {
    const WinError error = Win_Error(errno);
    file.Close();
    return error;
  }
  return WinError::None;
}

// Leaves a descriptor that open(2) returned, or -1, in `file`, refused as a side file is where it
// is not a regular file of one name.
WinError Take_Side_File(File& file, int descriptor, const fs::path& path, int flags,
                        DiskRefusal* refusal) {
  struct stat status {};
  if (const WinError error = Take_Opened(file, descriptor, path, false, status, refusal);
      Failed(error)) {
    return error;
  }
  if (!S_ISREG(status.st_mode) || status.st_nlink > 1) {
    Fill(refusal, path, status);
    file.Close();
    return WinError::CantAccessFile;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  if ((flags & O_TRUNC) != 0 && status.st_size != 0) {
    if (const WinError error = file.Truncate(0); Failed(error)) {
      file.Close();
      return error;
    }
  }
  return WinError::None;
}

int Open_Where_It_Stands(const fs::path& path, int flags, mode_t mode) {
  return TEMP_FAILURE_RETRY(open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | kEveryOpen, mode));
}

// A name beside `to` that no other program gives, as a new version's is: a sweep of the folder
// removes what a process that ended left under it.
fs::path Draft_Beside(const fs::path& to) {
  static std::atomic<unsigned> serial;
  const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
  return folder / fmt::format(".kiv-{}-{}.tmp", getpid(), ++serial);
}

// Gives the finished draft its name, or removes it.
WinError Put_Draft(const fs::path& draft, const fs::path& to, Replacing replacing) {
  const bool named =
      replacing == Replacing::Yes ? Replace_Name(draft, to) : Rename_Without_Replacing(draft, to);
  if (!named) {
    const WinError error = Win_Error(errno, to);
    unlink(draft.c_str());
    return error;
  }
  return Sync_Folder_Of(to);
}

WinError Copy_Link_Across(const fs::path& from, const fs::path& to, Replacing replacing) {
  std::error_code failure;
  const fs::path leadsTo = fs::read_symlink(from, failure);
  if (failure) return Win_Error(failure.value(), from);
  fs::path draft;
  int made = -1;
  do {
    draft = Draft_Beside(to);
    made = symlink(leadsTo.c_str(), draft.c_str());
  } while (made != 0 && errno == EEXIST);
  if (made != 0) return Win_Error(errno, draft);
  return Put_Draft(draft, to, replacing);
}

WinError Copy_Bytes(const File& source, const File& copy) {
  constexpr size_t kPiece = size_t{1} << 20;
  std::string piece;
  do {
    if (const WinError error = source.Read(kPiece, piece); Failed(error)) return error;
    if (const WinError error = copy.Write(piece); Failed(error)) return error;
  } while (piece.size() == kPiece);
  return WinError::None;
}

}  // namespace

std::optional<bool> May_Change(uid_t user, const struct stat& data) {
  if (user == data.st_uid) return true;
  const bool group = (data.st_mode & S_IWGRP) != 0;
  const bool others = (data.st_mode & S_IWOTH) != 0;
  // Where the group's bit and the others' agree, the user's groups do not matter.
  if (group == others) return group;
  const std::optional<bool> belongs = Belongs_To_Group(user, data.st_gid);
  if (!belongs) return {};
  return *belongs ? group : others;
}

bool Could_Change(uid_t user, const struct stat& data) {
  return May_Change(user, data).value_or(false);
}

std::string User_Named(uid_t user) {
  std::vector<char> buffer(16 * 1024);
  passwd account{};
  passwd* found = nullptr;
  while (getpwuid_r(user, &account, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (found == nullptr) return fmt::format("user {}", user);
  return fmt::format("user {} ({})", user, account.pw_name);
}

std::string DiskRefusal::Line() const {
  // What is not a regular file of one name is no side file whoever owns it; a regular file of one
  // name is refused only for its owner.
  std::string line = data.empty()
                         ? fmt::format("{} is not a file of its own: {}", path.string(), what)
                         : fmt::format("{} is {}", path.string(), what);
  if (owner) line += fmt::format(" of {}", User_Named(*owner));
  if (!data.empty()) {
    line += unknowable ? fmt::format(
                             ", and whose it is cannot be told: the user database does "
                             "not say whether that user may change {}",
                             data.string())
                       : fmt::format(", who may not change {}", data.string());
  }
  return line;
}

void Describe_Standing(const fs::path& path, DiskRefusal& refusal) {
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0) {
    refusal = DiskRefusal{.path = path, .what = "something that cannot be told"};
    return;
  }
  refusal = DiskRefusal{.path = path, .what = What_Stands(entry), .owner = entry.st_uid};
}

bool Is_Trusted_Side_Entry(const fs::path& path, const struct stat& entry, const fs::path& dataPath,
                           const struct stat& data, DiskRefusal* refusal) {
  if (!S_ISREG(entry.st_mode) || entry.st_nlink > 1) {
    Fill(refusal, path, entry);
    return false;
  }
  const std::optional<bool> may = May_Change(entry.st_uid, data);
  if (may.value_or(false)) return true;
  Fill(refusal, path, entry);
  if (refusal != nullptr) {
    refusal->data = dataPath;
    refusal->unknowable = !may;
  }
  return false;
}

WinError Open_Side_File(File& file, const fs::path& path, int flags, mode_t mode,
                        DiskRefusal* refusal) {
  file.Close();
  return Take_Side_File(file, Open_Where_It_Stands(path, flags, mode), path, flags, refusal);
}

WinError Open_Side_File_Of(File& file, const fs::path& path, int flags, const fs::path& dataPath,
                           const struct stat& data, DiskRefusal* refusal) {
  file.Close();
  if (const WinError error = Take_Side_File(
          file, Open_Where_It_Stands(path, flags, Side_File_Mode(data)), path, flags, refusal);
      Failed(error)) {
    return error;
  }
  // A share that takes the superuser for nobody refuses this, and has made the file nobody's.
  const bool made = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (made && geteuid() == 0) fchown(file.Get(), data.st_uid, data.st_gid);
  struct stat found {};
  if (fstat(file.Get(), &found) != 0) {
    const WinError error = Win_Error(errno);
    file.Close();
    return error;
  }
  const std::optional<bool> may = May_Change(found.st_uid, data);
  if (may.value_or(false)) return WinError::None;
  Fill(refusal, path, found);
  if (refusal != nullptr) {
    refusal->data = dataPath;
    refusal->unknowable = !may;
  }
  file.Close();
  return WinError::CantAccessFile;
}

WinError Open_Data_File(File& file, const fs::path& path, int flags, bool takesDevices,
                        DiskRefusal* refusal) {
  file.Close();
  const int existing = (flags & ~(O_CREAT | O_EXCL)) | kEveryOpen;
  int descriptor = TEMP_FAILURE_RETRY(open(path.c_str(), existing));
  if (descriptor < 0 && errno == ENOENT && (flags & O_CREAT) != 0) {
    descriptor =
        TEMP_FAILURE_RETRY(open(path.c_str(), existing | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
    // Made by another program in between: opened as one that is there. A dangling link stays.
    if (descriptor < 0 && errno == EEXIST) {
      struct stat status {};
      if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        Fill(refusal, path, status);
        return WinError::CantAccessFile;
      }
      descriptor = TEMP_FAILURE_RETRY(open(path.c_str(), existing));
    }
  }
  struct stat status {};
  if (const WinError error = Take_Opened(file, descriptor, path, true, status, refusal);
      Failed(error)) {
    return error;
  }
  if (!S_ISREG(status.st_mode) && !(takesDevices && S_ISCHR(status.st_mode))) {
    Fill(refusal, path, status);
    file.Close();
    return WinError::CantAccessFile;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return WinError::None;
}

WinError Still_Named(int descriptor, const fs::path& path, bool& named, bool followLinks) {
  named = false;
  struct stat opened {};
  if (fstat(descriptor, &opened) != 0) return Win_Error(errno);
  struct stat found {};
  named = (followLinks ? stat(path.c_str(), &found) : lstat(path.c_str(), &found)) == 0 &&
          Is_Same_File(found, opened);
  return WinError::None;
}

bool Replace_Name(const fs::path& from, const fs::path& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool Add_Second_Name(const fs::path& from, const fs::path& to) {
  return link(from.c_str(), to.c_str()) == 0;
}

bool Rename_Without_Replacing(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // Network file systems lack the flag. A second name is made only where none stands, at once.
  if (Add_Second_Name(from, to)) {
    if (unlink(from.c_str()) == 0) return true;
    const int error = errno;
    unlink(to.c_str());
    errno = error;
    return false;
  }
  // Nor do all of them make second names, and no folder has one.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
  struct stat standing {};
  if (lstat(to.c_str(), &standing) != 0) return Replace_Name(from, to);
  errno = EEXIST;
  return false;
}

WinError Open_Standing_File(File& file, const fs::path& path, DiskRefusal* refusal) {
  file.Close();
  struct stat status {};
  if (const WinError error =
          Take_Opened(file, Open_Where_It_Stands(path, O_RDONLY, 0), path, false, status, refusal);
      Failed(error)) {
    return error;
  }
  if (!S_ISREG(status.st_mode)) {
    Fill(refusal, path, status);
    file.Close();
    return WinError::CantAccessFile;
  }
  fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  return WinError::None;
}

WinError Copy_Entry_Across(const fs::path& from, const fs::path& to, Replacing replacing,
                           DiskRefusal* refusal) {
  struct stat standing {};
  if (lstat(from.c_str(), &standing) != 0) return Win_Error(errno, from);
  if (S_ISLNK(standing.st_mode)) return Copy_Link_Across(from, to, replacing);
  File source;
  if (const WinError error = Open_Standing_File(source, from, refusal); Failed(error)) return error;
  struct stat status {};
  if (fstat(source.Get(), &status) != 0) return Win_Error(errno, from);
  File copy;
  fs::path draft;
  WinError error = WinError::None;
  do {
    draft = Draft_Beside(to);
    error = Open_Side_File(copy, draft, O_WRONLY | O_CREAT | O_EXCL, status.st_mode & ACCESSPERMS);
  } while (error == WinError::AlreadyExists);
  if (Failed(error)) return error;
  // So that a sweep by a program of another machine, to which this number means nothing, leaves it.
  Hold_While_Written(copy);
  error = Copy_Bytes(source, copy);
  // The umask may have narrowed the modes. The times go last, as a write changes them, and as a
  // rename would have kept them; a share that keeps none of its own loses nothing of the bytes.
  if (!Failed(error) && fchmod(copy.Get(), status.st_mode & ALLPERMS) != 0)
    error = Win_Error(errno);
  const std::array<struct timespec, 2> times{status.st_atim, status.st_mtim};
  if (!Failed(error)) futimens(copy.Get(), times.data());
  if (!Failed(error)) error = copy.Sync();
  if (Failed(error)) {
    unlink(draft.c_str());
    return error;
  }
  copy.Close();
  return Put_Draft(draft, to, replacing);
}

WinError Sync_Folder_Of(const fs::path& path) {
  const Descriptor directory = Open_Folder(path.has_parent_path() ? path.parent_path() : ".");
  if (!directory.IsOpen()) return Win_Error(errno);
  // Some file systems cannot sync a folder at all, and say so: they keep what they keep.
  if (fsync(directory.Get()) != 0 && errno != EINVAL && errno != EBADF) return Win_Error(errno);
  return WinError::None;
}

Descriptor Open_Folder(const fs::path& path, int flags) {
  const int access = (flags & O_PATH) != 0 ? O_PATH : O_RDONLY;
  return Descriptor(TEMP_FAILURE_RETRY(
      open(path.c_str(), access | (flags & O_NOFOLLOW) | O_DIRECTORY | O_CLOEXEC)));
}

int Why_No_File_Made(const fs::path& path) {
  const Descriptor made(TEMP_FAILURE_RETRY(open(
      path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kEveryOpen, S_IRUSR | S_IWUSR)));
  if (!made.IsOpen()) return errno;
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  return 0;
}

}  // namespace kiv
