#include "platform/log_opening.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kiv {
namespace {

// As many links as the system itself follows in one path, counting the tries of a name that
// another process made or removed in between.
constexpr int kMostSteps = 40;

// Whether only this user or the folder's owner can have put an entry of this owner there. The
// system's own rule for links in a folder with the sticky bit, taken for any folder that another
// user may write: without the sticky bit, any of them could put another entry in its place.
bool Placed_By_Trusted(int folder, uid_t entryOwner) {
  struct stat status {};
  if (fstat(folder, &status) != 0) return false;
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  if ((status.st_mode & S_ISVTX) == 0) return false;
  return entryOwner == geteuid() || entryOwner == status.st_uid;
}

// The system's links under /proc, such as the one that /dev/stderr leads to, name open files, a
// pipe or a socket among them, rather than paths: only the system can follow them.
bool Holds_Open_Files(int folder) {
  struct statfs system {};
  return fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// Opens the folder of the path in `name` where it stands, relative to `at`, and points `leaf` at
// its last name, which follows the last '/'. -1, with errno, when the folder cannot be opened.
int Open_Folder_Of(char* name, const char*& leaf, int at) {
  constexpr int kFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;
  char* const slash = std::strrchr(name, '/');
  if (slash == nullptr) {
    leaf = name;
    return openat(at, ".", kFolder);
  }
  leaf = slash + 1;
  if (slash == name) return openat(at, "/", kFolder);
  *slash = '\0';
  return openat(at, name, kFolder);
}

struct FolderHandle {
  int descriptor = -1;
  ~FolderHandle() { Reset(-1); }
  // Keeps errno, which says why `other` could not be opened.
  void Reset(int other) {
    const int error = errno;
    if (descriptor >= 0) close(descriptor);
    descriptor = other;
    errno = error;
  }
};

}  // namespace

LogOpening Open_Log(const char* path, int flags, mode_t mode) noexcept {
  return Open_To_Append(path, flags, mode, {});
}

LogOpening Open_To_Append(const char* path, int flags, mode_t mode, AppendingRules rules) noexcept {
  LogOpening result;
  // A link's target is read into the other name, as the leaf still points into this one.
  char names[2][PATH_MAX];
  int current = 0;
  if (std::strlen(path) >= sizeof names[0]) {
    result.systemError = ENAMETOOLONG;
    return result;
  }
  std::strcpy(names[current], path);
  const char* leaf = nullptr;
  FolderHandle folder;
  folder.Reset(Open_Folder_Of(names[current], leaf, AT_FDCWD));
  const int appending = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags;
  bool following = false;
  for (int step = 0;; ++step) {
    if (folder.descriptor < 0) {
      result.systemError = errno;
      return result;
    }
    if (*leaf == '\0') {
      result.systemError = EISDIR;
      return result;
    }
    if (step == kMostSteps) {
      result.systemError = ELOOP;
      return result;
    }
    int descriptor = TEMP_FAILURE_RETRY(
        openat(folder.descriptor, leaf, following ? appending & ~O_NOFOLLOW : appending));
    if (descriptor < 0 && errno == ENOENT && rules.makesMissing) {
      descriptor =
          TEMP_FAILURE_RETRY(openat(folder.descriptor, leaf, appending | O_CREAT | O_EXCL, mode));
      // Another process made it first.
      if (descriptor < 0 && errno == EEXIST) continue;
    }
    if (descriptor >= 0) {
      struct stat file {};
      const bool known = fstat(descriptor, &file) == 0;
      if (!known ||
          (!S_ISREG(file.st_mode) &&
           (!rules.takesNonFiles || !Placed_By_Trusted(folder.descriptor, file.st_uid)))) {
        result.systemError = known ? 0 : errno;
        result.refusal = known ? LogRefusal::NotAFile : LogRefusal::None;
        close(descriptor);
        return result;
      }
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
      result.descriptor = descriptor;
      return result;
    }
    // With O_NOFOLLOW, ELOOP says that the name is a link; a pipe that nobody reads, or a socket,
    // gives ENXIO.
    const int failure = errno;
    struct stat link {};
    if (failure == ENXIO && fstatat(folder.descriptor, leaf, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!rules.takesNonFiles || !Placed_By_Trusted(folder.descriptor, link.st_uid))) {
      result.refusal = LogRefusal::NotAFile;
      return result;
    }
    if (failure != ELOOP) {
      result.systemError = failure;
      return result;
    }
    if (fstatat(folder.descriptor, leaf, &link, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // removed in between
      result.systemError = errno;
      return result;
    }
    if (!S_ISLNK(link.st_mode)) continue;  // put in its place in between
    if (!Placed_By_Trusted(folder.descriptor, link.st_uid)) {
      result.refusal = LogRefusal::Link;
      return result;
    }
    if (Holds_Open_Files(folder.descriptor)) {
      following = true;
      continue;
    }
    char* const target = names[current ^ 1];
    const ssize_t length = readlinkat(folder.descriptor, leaf, target, sizeof names[0] - 1);
    if (length < 0) {
      if (errno == ENOENT || errno == EINVAL) continue;
      result.systemError = errno;
      return result;
    }
    target[length] = '\0';
    current ^= 1;
    // A relative target is taken from the link's folder; an absolute one from the root.
    folder.Reset(Open_Folder_Of(target, leaf, folder.descriptor));
  }
}

const char* Why_Not_Opened(const LogOpening& opening) noexcept {
  switch (opening.refusal) {
    case LogRefusal::Link: return "it is a link that another user of its folder may have put there";
    case LogRefusal::NotAFile:
      return "it is no file, but a pipe, a device or the like, that another user of its folder "
             "may have put there";
    case LogRefusal::None: break;
  }
  const char* const text = strerrordesc_np(opening.systemError);
  return text != nullptr ? text : "?";
}

}  // namespace kiv
