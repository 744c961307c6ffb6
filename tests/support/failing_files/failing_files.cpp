// Fails files as the disk would, whoever the process runs as: every open for reading of one file
// with an I/O error, as after a bad sector; every creation of a file whose path holds a text with
// "no space left", as on a full disk; and every rename of a file whose path holds a text with an
// I/O error. Other calls go on as always.
//
// What a power cut may bring back is kept too: a removed file whose path holds a text is copied to
// "PATH.unsynced" first, and the copy goes when its folder is next synced, after which the removal
// has reached the disk.
//
// And a kill at a chosen moment: the process is killed right after a sync of a file whose path
// holds a text has reached the disk, as a kill or a power cut may come then.
//
//   UNREADABLE_FILE=path
//   UNCREATABLE_FILES=text
//   UNRENAMABLE_FILES=text
//   UNSYNCED_REMOVALS=text
//   KILLED_AFTER_SYNC=text
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);
using Rename = int (*)(const char*, const char*);
using Unlink = int (*)(const char*);
using Sync = int (*)(int);

Open realOpen = nullptr;
Open realWideOpen = nullptr;
OpenAt realOpenAt = nullptr;
OpenAt realWideOpenAt = nullptr;
Rename realRename = nullptr;
Unlink realUnlink = nullptr;
Sync realSync = nullptr;

__attribute__((constructor)) void Find_Real_Opens() {
  realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  realWideOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  realOpenAt = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
  realWideOpenAt = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat64"));
  realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  realUnlink = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
  realSync = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
}

bool Holds_Setting(const char* path, const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' && std::strstr(path, text) != nullptr;
}

bool Refused_Creation(const char* path, int flags) {
  if ((flags & O_CREAT) == 0 || !Holds_Setting(path, "UNCREATABLE_FILES")) return false;
  errno = ENOSPC;
  return true;
}

bool Refused(int directory, const char* path, int flags) {
  if (Refused_Creation(path, flags)) return true;
  const char* unreadable = std::getenv("UNREADABLE_FILE");
  if (unreadable == nullptr || (flags & O_ACCMODE) == O_WRONLY) return false;
  struct stat refused {};
  struct stat opened {};
  if (stat(unreadable, &refused) != 0 || fstatat(directory, path, &opened, 0) != 0) return false;
  if (refused.st_dev != opened.st_dev || refused.st_ino != opened.st_ino) return false;
  errno = EIO;
  return true;
}

mode_t Mode_Of(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int Open_Through(Open real, const char* path, int flags, mode_t mode) {
  if (Refused(AT_FDCWD, path, flags)) return -1;
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(path, flags, mode);
}

int Open_At_Through(OpenAt real, int directory, const char* path, int flags, mode_t mode) {
  if (Refused(directory, path, flags)) return -1;
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(directory, path, flags, mode);
}

constexpr char kUnsynced[] = ".unsynced";

void Copy_Before_Removal(const char* path) {
  if (realOpen == nullptr || std::strlen(path) + sizeof kUnsynced > PATH_MAX) return;
  char copy[PATH_MAX];
  std::strcpy(copy, path);
  std::strcat(copy, kUnsynced);
  const int from = realOpen(path, O_RDONLY | O_CLOEXEC, 0);
  if (from < 0) return;
  const int to = realOpen(copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  char buffer[1 << 16];
  for (ssize_t count; to >= 0 && (count = read(from, buffer, sizeof buffer)) > 0;) {
    if (write(to, buffer, static_cast<size_t>(count)) != count) break;
  }
  if (to >= 0) close(to);
  close(from);
}

// Where the descriptor leads; false when that cannot be told.
bool Path_Of(int descriptor, char (&path)[PATH_MAX]) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  return true;
}

// The removals in the folder have reached the disk: nothing of them can come back.
void Forget_Removals_In(int folder) {
  if (std::getenv("UNSYNCED_REMOVALS") == nullptr || realUnlink == nullptr) return;
  struct stat status {};
  if (fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) return;
  char path[PATH_MAX];
  if (!Path_Of(folder, path)) return;
  DIR* entries = opendir(path);
  if (entries == nullptr) return;
  while (const dirent* entry = readdir(entries)) {
    const size_t size = std::strlen(entry->d_name);
    if (size <= std::strlen(kUnsynced) ||
        std::strcmp(entry->d_name + size - std::strlen(kUnsynced), kUnsynced) != 0) {
      continue;
    }
    char copy[PATH_MAX];
    if (std::snprintf(copy, sizeof copy, "%s/%s", path, entry->d_name) < PATH_MAX) realUnlink(copy);
  }
  closedir(entries);
}

void Kill_After_Sync_Of(int descriptor) {
  char path[PATH_MAX];
  if (Path_Of(descriptor, path) && Holds_Setting(path, "KILLED_AFTER_SYNC")) raise(SIGKILL);
}

}  // namespace

extern "C" {

int unlink(const char* path) {
  if (Holds_Setting(path, "UNSYNCED_REMOVALS")) Copy_Before_Removal(path);
  if (realUnlink == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return realUnlink(path);
}

int fsync(int descriptor) {
  if (realSync == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int outcome = realSync(descriptor);
  if (outcome == 0) Forget_Removals_In(descriptor);
  if (outcome == 0) Kill_After_Sync_Of(descriptor);
  return outcome;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = Mode_Of(flags, arguments);
  va_end(arguments);
  return Open_Through(realOpen, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = Mode_Of(flags, arguments);
  va_end(arguments);
  return Open_Through(realWideOpen, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = Mode_Of(flags, arguments);
  va_end(arguments);
  return Open_At_Through(realOpenAt, directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = Mode_Of(flags, arguments);
  va_end(arguments);
  return Open_At_Through(realWideOpenAt, directory, path, flags, mode);
}

int rename(const char* from, const char* to) {
  if (Holds_Setting(from, "UNRENAMABLE_FILES")) {
    errno = EIO;
    return -1;
  }
  if (realRename == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return realRename(from, to);
}
}
