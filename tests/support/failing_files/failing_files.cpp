// Fails files as the disk would, whoever the process runs as: every open for reading of one file
// with an I/O error, as after a bad sector; every creation of a file whose path holds a text with
// "no space left", as on a full disk; and every rename of a file whose path holds a text with an
// I/O error. Other calls go on as always.
//
//   UNREADABLE_FILE=path
//   UNCREATABLE_FILES=text
//   UNRENAMABLE_FILES=text
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);
using Rename = int (*)(const char*, const char*);

Open realOpen = nullptr;
Open realWideOpen = nullptr;
OpenAt realOpenAt = nullptr;
OpenAt realWideOpenAt = nullptr;
Rename realRename = nullptr;

__attribute__((constructor)) void Find_Real_Opens() {
  realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  realWideOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  realOpenAt = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
  realWideOpenAt = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat64"));
  realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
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

}  // namespace

extern "C" {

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
