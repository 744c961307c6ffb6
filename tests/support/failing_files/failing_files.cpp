// Fails files as the disk would, whoever the process runs as: every open for reading of one file
// with an I/O error, as after a bad sector; every creation of a file whose path holds a text with
// "no space left", as on a full disk; and every rename of a file whose path holds a text with an
// I/O error. Other calls go on as always.
//
// What a power cut may bring back is kept too: a removed file whose path holds a text is copied to
// "PATH.unsynced" first, and the copy goes when its folder is next synced, after which the removal
// has reached the disk. A rename whose path holds a text is noted in a list, one "FROM\tTO" line
// each, until both its folders have been synced since; what the list still holds, a power cut may
// take back. So is a folder made there, as "-\tFOLDER", until the folder that holds it is synced.
//
// So are the bytes of a new file whose path holds a text: it is noted in a list, one path a line,
// until the file itself is synced; what the list still holds, a power cut may leave empty.
//
// And a kill at a chosen moment: the process is killed right after a sync of a file whose path
// holds a text has reached the disk, as a kill or a power cut may come then (the first such sync,
// or the one that KILLED_AFTER_SYNCS counts to, as a commit syncs a journal more than once and
// then its file); or right after its
// first write at an offset (pwrite) to such a file, in the middle of what it writes; or right after
// its first write in order (write), as a copy is written.
//
// And a file system that keeps no extended attributes, as ramfs and many network shares: every
// call that reads or writes one fails with "not supported".
//
//   UNREADABLE_FILE=path
//   UNCREATABLE_FILES=text
//   UNRENAMABLE_FILES=text
//   UNSYNCED_REMOVALS=text
//   KILLED_AFTER_SYNC=text, KILLED_AFTER_SYNCS=count
//   KILLED_AFTER_WRITE=text
//   SHORT_WRITES=text (a write at an offset to a file whose path ends in it is cut short inside
//   a block of 512 bytes, as a FUSE file system may cut it; see Cut_Short)
//   KILLED_IN_WRITE=text
//   UNSYNCED_RENAMES=text, UNSYNCED_RENAMES_LIST=path
//   UNSYNCED_DATA=text, UNSYNCED_DATA_LIST=path
//   NO_EXTENDED_ATTRIBUTES=1
//
// And calls that fail on one file, whose path ends in a text, while the files beside it, such as
// "NAME-journal", go on: every ftruncate of it fails with an I/O error; and every sync of it
// (fsync or fdatasync) fails with one, as on a disk whose write-back fails.
//
//   FAILING_TRUNCATES=text
//   FAILING_SYNCS=text
//   FAILING_WRITES=text (writes at an offset, pwrite)
//
// And the first removal (unlink) of a file whose path ends in a text fails with an I/O error, once.
//
//   FAILED_REMOVAL_OF=text
//
// And a share that answers fstat by the name that the file had when it was opened, as FUSE
// pass-through shares do: once no file has that name, as after a rename or a removal through
// another mount, an fstat of a descriptor opened by a path that ends in the text fails with "no
// such file", while reads and writes through it go on.
//
//   NAMELESS_FSTAT=text
//
// And a disk on which every fstat of a descriptor whose path ends in a text fails with an I/O
// error, while opens, reads and writes of it go on.
//
//   FAILING_FSTATS=text
//
// A pause, as a machine may stop for a while in the middle of its work: the process stops itself
// (SIGSTOP) right after the first sync of a file whose path holds a text, fsync or fdatasync,
// until it is told to go on (SIGCONT); or right before its first open of a file whose path holds a
// text, as a slow disk may hold a reader there; or right before its first open for writing of
// such a file; or right after its first rename to a path that holds a text; or right before the
// first lock that it takes on such a file, or right after the first lock for reading that it is
// granted on one, as a program may be stopped while it holds it for a moment; or right after its
// first open that makes a file whose path holds a text, before anything else is done to it. A text
// that ends in $ must end the path, so that a file is told from those beside it whose names begin
// with its own, as its journal.
//
// And the locks of a share that does not carry them between machines: every lock that is taken
// or asked about goes to a stand-in file in a folder, one for each file locked, so that only the
// processes given the same folder see each other's locks, as the programs of one machine do.
//
//   STOPPED_AFTER_SYNC=text
//   STOPPED_AFTER_RENAME=text
//   STOPPED_AT_OPEN=text
//   STOPPED_AT_WRITING_OPEN=text
//   STOPPED_AT_LOCK=text (right before the first lock taken on such a file)
//   STOPPED_AFTER_SHARED_LOCK=text (right after the first lock for reading granted on one)
//   STOPPED_AFTER_CREATION=text
//   PRIVATE_LOCKS=folder
//
// And a share that carries byte-range locks between machines but keeps whole-file locks (flock) to
// each, as NFS mounted with local_lock=flock does: every flock goes to a stand-in file in a folder,
// as above, while byte-range locks go on as always. Together with PRIVATE_LOCKS only where both
// name one folder, as for a share that carries no locks of either kind between machines.
//
//   PRIVATE_WHOLE_LOCKS=folder
//
// And another machine: the program is given a host name of its own, which names its machine, as
// the programs of two machines that share a folder have two.
//
//   HOST_NAME=name
//
// And a share whose file system takes no flags for renameat2, as NFS and CIFS, on which another
// program makes a file, once, at a path that holds a text right before a rename or a link goes
// there.
//
//   FILLED_BEFORE_RENAME=text
//
// And a disk that stops keeping what is written: every sync of a file whose path holds a text
// fails with an I/O error; or every sync of a folder whose path holds a text, so that what is
// made, renamed or removed in it may not stay.
//
//   UNSYNCABLE_FILES=text
//   UNSYNCABLE_FOLDERS=text
//
// And a share that keeps the locks of a process, not of an open file, as a lock-forwarding share
// may: the locks on a file whose path holds a text belong to the process, and any close of any of
// its descriptors of that file lets them all go.
//
//   PROCESS_LOCKS=text
//
// And a share that makes whole-file locks out of byte-range locks, as NFS does: an exclusive flock
// of a file whose path holds a text fails with EBADF where the file is open only for reading.
//
//   EXCLUSIVE_LOCKS_NEED_WRITING=text
//
// And a disk that fails one sync: the first sync of a file whose path ends with a text, or the
// first sync of any file after a sync of such a file has reached the disk, fails with an I/O error,
// once.
//
//   FAILED_SYNC_OF=text
//   FAILED_SYNC_AFTER=text
//
// And the first write at an offset (pwrite) to any file after a sync of a file whose path ends
// with a text has reached the disk fails with an I/O error, once.
//
//   FAILED_WRITE_AFTER=text
//
// And a kill once that sync, or a truncate of FAILING_TRUNCATES, has failed: right after the first
// write at an offset to a file whose path ends with a text, as in the middle of putting back a
// change that failed.
//
//   KILLED_AFTER_WRITE_PAST_FAILURE=text
//
// And a stop once that sync, that write or that removal has failed: right before the next read of
// an SQLite database whose path ends with a text begins, as a program may stop before it looks at
// what its failed commit left.
//
//   STOPPED_AT_READ_PAST_FAILURE=text
//
// And another user of a shared folder who is quick: a link to a path is put at the name of a file
// whose path begins with a text and goes no deeper in folders, once, just before the program first
// looks the name up (lstat, as SQLite does when it resolves a name) or opens it in a way that may
// create it and would follow a link at its name (O_CREAT without O_EXCL or O_NOFOLLOW, or fopen
// for writing or appending, as libraries that make a file by its name do), or changes its modes by
// the name (chmod).
//
//   LINKED_AT_CREATION=text, LINKED_TO=path
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The stand-ins for fopen below lack the C library's note that fclose frees what they answer, so
// that GCC takes every fclose of this file for the wrong one.
#pragma GCC diagnostic ignored "-Wmismatched-dealloc"

namespace {

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);
using Rename = int (*)(const char*, const char*);
using RenameAt = int (*)(int, const char*, int, const char*, unsigned);
using Unlink = int (*)(const char*);
using Link = int (*)(const char*, const char*);
using MakeFolder = int (*)(const char*, mode_t);
using Sync = int (*)(int);
using WriteAt = ssize_t (*)(int, const void*, size_t, off_t);
using Truncate = int (*)(int, off_t);
using Status = int (*)(int, struct stat*);
using ExtendedStatus = int (*)(int, const char*, int, unsigned int, struct statx*);
using Control = int (*)(int, int, ...);
using Close = int (*)(int);
using WholeLock = int (*)(int, int);
using GetAttribute = ssize_t (*)(int, const char*, void*, size_t);
using SetAttribute = int (*)(int, const char*, const void*, size_t, int);
using GetPathAttribute = ssize_t (*)(const char*, const char*, void*, size_t);
using SetPathAttribute = int (*)(const char*, const char*, const void*, size_t, int);

Open realOpen = nullptr;
Open realWideOpen = nullptr;
OpenAt realOpenAt = nullptr;
OpenAt realWideOpenAt = nullptr;
Rename realRename = nullptr;
RenameAt realRenameAt2 = nullptr;
Unlink realUnlink = nullptr;
Link realLink = nullptr;
MakeFolder realMakeFolder = nullptr;
Sync realSync = nullptr;
WriteAt realWriteAt = nullptr;
WriteAt realWideWriteAt = nullptr;
Sync realDataSync = nullptr;
Truncate realTruncate = nullptr;
Truncate realWideTruncate = nullptr;
Status realStatus = nullptr;
Status realWideStatus = nullptr;
ExtendedStatus realExtendedStatus = nullptr;
Control realControl = nullptr;
Control realWideControl = nullptr;
Close realClose = nullptr;
GetAttribute realGetAttribute = nullptr;
SetAttribute realSetAttribute = nullptr;
GetPathAttribute realGetPathAttribute = nullptr;
SetPathAttribute realSetPathAttribute = nullptr;
GetPathAttribute realGetLinkAttribute = nullptr;
SetPathAttribute realSetLinkAttribute = nullptr;

__attribute__((constructor)) void Find_Real_Opens() {
  realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  realWideOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  realOpenAt = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
  realWideOpenAt = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat64"));
  realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  realRenameAt2 = reinterpret_cast<RenameAt>(dlsym(RTLD_NEXT, "renameat2"));
  realUnlink = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
  realLink = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "link"));
  realWriteAt = reinterpret_cast<WriteAt>(dlsym(RTLD_NEXT, "pwrite"));
  realWideWriteAt = reinterpret_cast<WriteAt>(dlsym(RTLD_NEXT, "pwrite64"));
  realMakeFolder = reinterpret_cast<MakeFolder>(dlsym(RTLD_NEXT, "mkdir"));
  realSync = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
  realDataSync = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
  realTruncate = reinterpret_cast<Truncate>(dlsym(RTLD_NEXT, "ftruncate"));
  realWideTruncate = reinterpret_cast<Truncate>(dlsym(RTLD_NEXT, "ftruncate64"));
  realControl = reinterpret_cast<Control>(dlsym(RTLD_NEXT, "fcntl"));
  realWideControl = reinterpret_cast<Control>(dlsym(RTLD_NEXT, "fcntl64"));
  realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
  realGetAttribute = reinterpret_cast<GetAttribute>(dlsym(RTLD_NEXT, "fgetxattr"));
  realSetAttribute = reinterpret_cast<SetAttribute>(dlsym(RTLD_NEXT, "fsetxattr"));
  realGetPathAttribute = reinterpret_cast<GetPathAttribute>(dlsym(RTLD_NEXT, "getxattr"));
  realSetPathAttribute = reinterpret_cast<SetPathAttribute>(dlsym(RTLD_NEXT, "setxattr"));
  realGetLinkAttribute = reinterpret_cast<GetPathAttribute>(dlsym(RTLD_NEXT, "lgetxattr"));
  realSetLinkAttribute = reinterpret_cast<SetPathAttribute>(dlsym(RTLD_NEXT, "lsetxattr"));
}

// Whether the call goes to the real one: false, with errno set, where no attributes are kept.
template <class Real>
bool Keeps_Attributes(Real real) {
  const char* none = std::getenv("NO_EXTENDED_ATTRIBUTES");
  errno = none != nullptr && *none != '\0' ? ENOTSUP : real == nullptr ? ENOSYS : 0;
  return errno == 0;
}

bool Holds_Setting(const char* path, const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return false;
  const size_t length = std::strlen(text);
  if (text[length - 1] != '$') return std::strstr(path, text) != nullptr;
  const size_t pathLength = std::strlen(path);
  return pathLength >= length - 1 &&
         std::strncmp(path + pathLength - (length - 1), text, length - 1) == 0;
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

void Note_Unsynced_Data(int descriptor, const char* path, int flags);
void Note_Name_Of(int descriptor, const char* path);

void Stop_At_Open_Of(const char* path, int flags) {
  static bool stopped = false;
  static bool stoppedForWriting = false;
  if (!stopped && Holds_Setting(path, "STOPPED_AT_OPEN")) {
    stopped = true;
    raise(SIGSTOP);
  }
  if (!stoppedForWriting && (flags & O_ACCMODE) != O_RDONLY &&
      Holds_Setting(path, "STOPPED_AT_WRITING_OPEN")) {
    stoppedForWriting = true;
    raise(SIGSTOP);
  }
}

// A reader may open a new file in the moment between its creation and what is done to it next.
void Stop_After_Creation_Of(int descriptor, const char* path, int flags) {
  static bool stopped = false;
  if (descriptor < 0 || stopped || (flags & O_CREAT) == 0) return;
  if (!Holds_Setting(path, "STOPPED_AFTER_CREATION")) return;
  stopped = true;
  raise(SIGSTOP);
}

void Link_At_Lookup_Of(const char* path) {
  static std::atomic<bool> linked{false};
  const char* start = std::getenv("LINKED_AT_CREATION");
  const char* target = std::getenv("LINKED_TO");
  if (path == nullptr || start == nullptr || *start == '\0' || target == nullptr || linked) return;
  const size_t length = std::strlen(start);
  if (std::strncmp(path, start, length) != 0 || std::strchr(path + length, '/') != nullptr) return;
  if (linked.exchange(true)) return;
  if (realUnlink != nullptr) realUnlink(path);
  symlink(target, path);
}

void Link_At_Creation_Of(const char* path, int flags) {
  if ((flags & O_CREAT) != 0 && (flags & (O_EXCL | O_NOFOLLOW)) == 0) Link_At_Lookup_Of(path);
}

int Open_Through(Open real, const char* path, int flags, mode_t mode) {
  Stop_At_Open_Of(path, flags);
  Link_At_Creation_Of(path, flags);
  if (Refused(AT_FDCWD, path, flags)) return -1;
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int descriptor = real(path, flags, mode);
  Note_Unsynced_Data(descriptor, path, flags);
  Note_Name_Of(descriptor, path);
  Stop_After_Creation_Of(descriptor, path, flags);
  return descriptor;
}

int Open_At_Through(OpenAt real, int directory, const char* path, int flags, mode_t mode) {
  Stop_At_Open_Of(path, flags);
  if (directory == AT_FDCWD || path[0] == '/') Link_At_Creation_Of(path, flags);
  if (Refused(directory, path, flags)) return -1;
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int descriptor = real(directory, path, flags, mode);
  Note_Unsynced_Data(descriptor, path, flags);
  if (directory == AT_FDCWD || path[0] == '/') Note_Name_Of(descriptor, path);
  Stop_After_Creation_Of(descriptor, path, flags);
  return descriptor;
}

constexpr char kUnsynced[] = ".unsynced";
constexpr char kFilledBeforeRename[] = "puesto por otro programa\n";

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

// The folder of a path, as a descriptor's link names it: with links and "." followed.
bool Real_Folder_Of(const char* path, char (&folder)[PATH_MAX]) {
  char copy[PATH_MAX];
  if (std::snprintf(copy, sizeof copy, "%s", path) >= PATH_MAX) return false;
  char* slash = std::strrchr(copy, '/');
  if (slash == copy) {
    std::strcpy(folder, "/");
    return true;
  }
  if (slash != nullptr) *slash = '\0';
  return realpath(slash != nullptr ? copy : ".", folder) != nullptr;
}

// "FOLDER/NAME" with the folder as Real_Folder_Of gives it.
bool Real_Path_Of(const char* path, char (&real)[PATH_MAX]) {
  char folder[PATH_MAX];
  if (!Real_Folder_Of(path, folder)) return false;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  return std::snprintf(real, sizeof real, "%s/%s", std::strcmp(folder, "/") == 0 ? "" : folder,
                       name) < PATH_MAX;
}

// Each line of the list is "F T FROM\tTO": whether each folder was synced since, then the paths.
void Note_Rename(const char* from, const char* to) {
  const char* list = std::getenv("UNSYNCED_RENAMES_LIST");
  if (list == nullptr || realOpen == nullptr) return;
  char realFrom[PATH_MAX];
  char realTo[PATH_MAX];
  if (!Real_Path_Of(from, realFrom) || !Real_Path_Of(to, realTo)) return;
  const int file = realOpen(list, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return;
  dprintf(file, "0 0 %s\t%s\n", realFrom, realTo);
  close(file);
}

// Noted as a rename from nowhere whose first folder is synced already.
void Note_Made_Folder(const char* path) {
  const char* list = std::getenv("UNSYNCED_RENAMES_LIST");
  if (list == nullptr || realOpen == nullptr) return;
  char real[PATH_MAX];
  if (!Real_Path_Of(path, real)) return;
  const int file = realOpen(list, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return;
  dprintf(file, "1 0 -\t%s\n", real);
  close(file);
}

bool In_Folder(const char* path, const char* folder, size_t length) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr && static_cast<size_t>(slash - path) == length &&
         std::strncmp(path, folder, length) == 0;
}

// Also when the path's folder is gone and lay below the synced one, since a folder whose
// removal has reached the disk takes its names with it.
bool In_Or_Gone_Below(const char* path, const char* folder, size_t length) {
  if (In_Folder(path, folder, length)) return true;
  char parent[PATH_MAX];
  if (std::snprintf(parent, sizeof parent, "%s", path) >= PATH_MAX) return false;
  if (char* slash = std::strrchr(parent, '/'); slash != nullptr) *slash = '\0';
  struct stat status {};
  return std::strncmp(parent, folder, length) == 0 && parent[length] == '/' &&
         lstat(parent, &status) != 0;
}

// The renames in the folder have reached the disk there; once both of a rename's folders are
// synced, nothing of it can be taken back.
void Forget_Renames_In(const char* folder) {
  const char* list = std::getenv("UNSYNCED_RENAMES_LIST");
  if (list == nullptr || realOpen == nullptr || realRename == nullptr) return;
  FILE* before = std::fopen(list, "r");
  if (before == nullptr) return;
  char after[PATH_MAX];
  if (std::snprintf(after, sizeof after, "%s.new", list) >= PATH_MAX) {
    std::fclose(before);
    return;
  }
  FILE* kept = std::fopen(after, "w");
  if (kept == nullptr) {
    std::fclose(before);
    return;
  }
  const size_t length = std::strlen(folder);
  char line[2 * PATH_MAX + 8];
  while (std::fgets(line, sizeof line, before) != nullptr) {
    char* from = line + 4;
    char* tab = std::strchr(from, '\t');
    char* end = std::strchr(from, '\n');
    if (std::strlen(line) < 5 || tab == nullptr || end == nullptr) continue;
    *tab = '\0';
    *end = '\0';
    const char* to = tab + 1;
    const bool fromSynced = line[0] == '1' || In_Or_Gone_Below(from, folder, length);
    const bool toSynced = line[2] == '1' || In_Or_Gone_Below(to, folder, length);
    if (!fromSynced || !toSynced)
      std::fprintf(kept, "%d %d %s\t%s\n", fromSynced, toSynced, from, to);
  }
  std::fclose(before);
  std::fclose(kept);
  realRename(after, list);
}

// A file made for writing whose path holds the text has bytes that only its own sync puts on the
// disk.
void Note_Unsynced_Data(int descriptor, const char* path, int flags) {
  const char* list = std::getenv("UNSYNCED_DATA_LIST");
  if (descriptor < 0 || (flags & O_CREAT) == 0 || (flags & O_ACCMODE) == O_RDONLY ||
      list == nullptr || !Holds_Setting(path, "UNSYNCED_DATA") || realOpen == nullptr)
    return;
  char real[PATH_MAX];
  if (!Path_Of(descriptor, real)) return;
  const int file = realOpen(list, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return;
  dprintf(file, "%s\n", real);
  close(file);
}

void Forget_Unsynced_Data_Of(int descriptor) {
  const char* list = std::getenv("UNSYNCED_DATA_LIST");
  char path[PATH_MAX];
  char after[PATH_MAX];
  if (list == nullptr || realRename == nullptr || !Path_Of(descriptor, path) ||
      std::snprintf(after, sizeof after, "%s.new", list) >= PATH_MAX)
    return;
  FILE* before = std::fopen(list, "r");
  if (before == nullptr) return;
  FILE* kept = std::fopen(after, "w");
  if (kept == nullptr) {
    std::fclose(before);
    return;
  }
  char line[PATH_MAX + 2];
  while (std::fgets(line, sizeof line, before) != nullptr) {
    const size_t length = std::strcspn(line, "\n");
    if (length != std::strlen(path) || std::strncmp(line, path, length) != 0)
      std::fputs(line, kept);
  }
  std::fclose(before);
  std::fclose(kept);
  realRename(after, list);
}

bool Ends_With_Setting(const char* path, const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return false;
  const size_t length = std::strlen(path);
  const size_t ending = std::strlen(text);
  return length >= ending && std::strcmp(path + length - ending, text) == 0;
}

// What FAILED_SYNC_OF and FAILED_SYNC_AFTER have done: the one failure has been made; a sync of
// the file that FAILED_SYNC_AFTER names has reached the disk.
std::atomic<bool> syncFailed = false;
std::atomic<bool> nextSyncFails = false;

bool Fails_Once(const char* path) {
  if (syncFailed || !(nextSyncFails || Ends_With_Setting(path, "FAILED_SYNC_OF"))) return false;
  return !syncFailed.exchange(true);
}

// What FAILED_WRITE_AFTER has done: a sync of the file that it names has reached the disk; the one
// failure has been made.
std::atomic<bool> nextWriteFails = false;
std::atomic<bool> writeFailed = false;

void Note_Sync_Of(int descriptor) {
  char path[PATH_MAX];
  if (!syncFailed && std::getenv("FAILED_SYNC_AFTER") != nullptr && Path_Of(descriptor, path) &&
      Ends_With_Setting(path, "FAILED_SYNC_AFTER")) {
    nextSyncFails = true;
  }
  if (!writeFailed && std::getenv("FAILED_WRITE_AFTER") != nullptr && Path_Of(descriptor, path) &&
      Ends_With_Setting(path, "FAILED_WRITE_AFTER")) {
    nextWriteFails = true;
  }
}

bool Refused_Sync(int descriptor) {
  char path[PATH_MAX];
  if (!Path_Of(descriptor, path)) return false;
  struct stat status {};
  const bool folder = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
  if (!Holds_Setting(path, "UNSYNCABLE_FILES") &&
      !(folder && Holds_Setting(path, "UNSYNCABLE_FOLDERS")) && !Fails_Once(path)) {
    return false;
  }
  errno = EIO;
  return true;
}

// For the calls that fail on one file: whether the descriptor leads to it.
bool Leads_To_Setting(int descriptor, const char* name) {
  char path[PATH_MAX];
  return std::getenv(name) != nullptr && Path_Of(descriptor, path) && Ends_With_Setting(path, name);
}

bool Failed_Sync(int descriptor) {
  if (!Leads_To_Setting(descriptor, "FAILING_SYNCS")) return false;
  errno = EIO;
  return true;
}

// Whether a truncate of FAILING_TRUNCATES, or the removal of FAILED_REMOVAL_OF, has failed.
std::atomic<bool> truncateFailed = false;
std::atomic<bool> removalFailed = false;

bool Failed_Truncate(int descriptor) {
  if (!Leads_To_Setting(descriptor, "FAILING_TRUNCATES")) return false;
  truncateFailed = true;
  errno = EIO;
  return true;
}

// The names by which the descriptors whose fstat a share answers by name were opened.
struct NamedOpen {
  int descriptor = -1;
  char path[PATH_MAX] = {};
};
constexpr int kMostNamedOpens = 64;
NamedOpen namedOpens[kMostNamedOpens];
pthread_mutex_t namedOpensLock = PTHREAD_MUTEX_INITIALIZER;

void Note_Name_Of(int descriptor, const char* path) {
  if (descriptor < 0 || !Ends_With_Setting(path, "NAMELESS_FSTAT")) return;
  char real[PATH_MAX];
  if (!Real_Path_Of(path, real)) return;
  pthread_mutex_lock(&namedOpensLock);
  for (NamedOpen& named : namedOpens) {
    if (named.descriptor >= 0) continue;
    named.descriptor = descriptor;
    std::strcpy(named.path, real);
    break;
  }
  pthread_mutex_unlock(&namedOpensLock);
}

void Forget_Name_Of(int descriptor) {
  pthread_mutex_lock(&namedOpensLock);
  for (NamedOpen& named : namedOpens) {
    if (named.descriptor == descriptor) named.descriptor = -1;
  }
  pthread_mutex_unlock(&namedOpensLock);
}

// Whether the name by which the descriptor was opened no longer leads anywhere.
bool Lost_Its_Name(int descriptor) {
  char path[PATH_MAX] = {};
  pthread_mutex_lock(&namedOpensLock);
  for (const NamedOpen& named : namedOpens) {
    if (named.descriptor == descriptor) std::strcpy(path, named.path);
  }
  pthread_mutex_unlock(&namedOpensLock);
  struct stat status {};
  return path[0] != '\0' && stat(path, &status) != 0;
}

// The failure that a share or disk set up above gives a look at the open file's state, or 0.
int Status_Failure(int descriptor) {
  if (std::getenv("NAMELESS_FSTAT") != nullptr && Lost_Its_Name(descriptor)) return ENOENT;
  if (Leads_To_Setting(descriptor, "FAILING_FSTATS")) return EIO;
  return 0;
}

int Status_Through(Status& real, const char* name, int descriptor, struct stat* status) {
  if (real == nullptr) real = reinterpret_cast<Status>(dlsym(RTLD_NEXT, name));
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  if (const int failure = Status_Failure(descriptor); failure != 0) {
    errno = failure;
    return -1;
  }
  return real(descriptor, status);
}

int Truncate_Through(Truncate real, int descriptor, off_t size) {
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  if (Failed_Truncate(descriptor)) return -1;
  return real(descriptor, size);
}

void Kill_After_Sync_Of(int descriptor) {
  static std::atomic<int> synced = 0;
  char path[PATH_MAX];
  if (!Path_Of(descriptor, path) || !Holds_Setting(path, "KILLED_AFTER_SYNC")) return;
  const char* count = std::getenv("KILLED_AFTER_SYNCS");
  if (++synced >= (count != nullptr ? std::atoi(count) : 1)) raise(SIGKILL);
}

void Stop_After_Sync_Of(int descriptor) {
  static bool stopped = false;
  char path[PATH_MAX];
  if (stopped || std::getenv("STOPPED_AFTER_SYNC") == nullptr || !Path_Of(descriptor, path) ||
      !Holds_Setting(path, "STOPPED_AFTER_SYNC")) {
    return;
  }
  stopped = true;
  raise(SIGSTOP);
}

// The stand-in of each descriptor that has been locked: a descriptor of its own, so that locks
// that belong to the open file keep apart the opens of one process as they do on the real file.
struct StandIn {
  dev_t device = 0;
  ino_t inode = 0;
  int descriptor = -1;
};
constexpr int kMostDescriptors = 4096;
StandIn standIns[kMostDescriptors];
pthread_mutex_t standInsLock = PTHREAD_MUTEX_INITIALIZER;

bool Is_Lock_Command(int command) {
  switch (command) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW: return true;
    default: return false;
  }
}

// Under the lock of the table.
int Stand_In_Of(int descriptor, const char* folder) {
  struct stat status {};
  if (descriptor < 0 || descriptor >= kMostDescriptors || fstat(descriptor, &status) != 0)
    return -1;
  StandIn& standIn = standIns[descriptor];
  if (standIn.descriptor >= 0 &&
      (standIn.device != status.st_dev || standIn.inode != status.st_ino)) {
    realClose(standIn.descriptor);
    standIn.descriptor = -1;
  }
  if (standIn.descriptor < 0) {
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof path, "%s/%lu-%lu", folder,
                      static_cast<unsigned long>(status.st_dev),
                      static_cast<unsigned long>(status.st_ino)) >= PATH_MAX) {
      return -1;
    }
    if (realOpen == nullptr) realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    if (realOpen == nullptr) return -1;
    standIn = {status.st_dev, status.st_ino, realOpen(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
  }
  return standIn.descriptor;
}

// A lock of the open file becomes the process's where the process owns its locks.
int Lock_Of_Process(int descriptor, int command) {
  char path[PATH_MAX];
  if (std::getenv("PROCESS_LOCKS") == nullptr || !Is_Lock_Command(command) ||
      !Path_Of(descriptor, path) || !Holds_Setting(path, "PROCESS_LOCKS")) {
    return command;
  }
  switch (command) {
    case F_OFD_GETLK: return F_GETLK;
    case F_OFD_SETLK: return F_SETLK;
    case F_OFD_SETLKW: return F_SETLKW;
    default: return command;
  }
}

bool Takes_Lock(int command, const void* argument) {
  switch (command) {
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_SETLK:
    case F_OFD_SETLKW: return static_cast<const struct flock*>(argument)->l_type != F_UNLCK;
    default: return false;
  }
}

// Once, right before the first lock that the process takes on a file whose path holds the text of
// STOPPED_AT_LOCK.
void Stop_At_Lock_Of(int descriptor, int command, const void* argument) {
  static bool stopped = false;
  char path[PATH_MAX];
  if (stopped || std::getenv("STOPPED_AT_LOCK") == nullptr || !Takes_Lock(command, argument) ||
      !Path_Of(descriptor, path) || !Holds_Setting(path, "STOPPED_AT_LOCK")) {
    return;
  }
  stopped = true;
  raise(SIGSTOP);
}

// Once, right after the first lock for reading that the process is granted on a file whose path
// holds the text of STOPPED_AFTER_SHARED_LOCK, while it holds it.
void Stop_After_Shared_Lock_Of(int descriptor, int command, const void* argument) {
  static bool stopped = false;
  char path[PATH_MAX];
  if (stopped || std::getenv("STOPPED_AFTER_SHARED_LOCK") == nullptr ||
      !Takes_Lock(command, argument) ||
      static_cast<const struct flock*>(argument)->l_type != F_RDLCK || !Path_Of(descriptor, path) ||
      !Holds_Setting(path, "STOPPED_AFTER_SHARED_LOCK")) {
    return;
  }
  stopped = true;
  raise(SIGSTOP);
}

// Once, right before a read of an SQLite database whose path ends with the text of
// STOPPED_AT_READ_PAST_FAILURE begins, once the sync of FAILED_SYNC_OF, the write of
// FAILED_WRITE_AFTER or the removal of FAILED_REMOVAL_OF has failed: a reader first takes the
// database's byte at 1 GiB for reading, which a writer that lets its locks go never does.
void Stop_At_Read_Past_Failure(int descriptor, int command, const void* argument) {
  constexpr off_t kPendingByte = 0x40000000;
  static bool stopped = false;
  if (stopped || !(syncFailed || removalFailed || writeFailed) || !Takes_Lock(command, argument))
    return;
  const auto* lock = static_cast<const struct flock*>(argument);
  if (lock->l_type != F_RDLCK || lock->l_whence != SEEK_SET || lock->l_start != kPendingByte ||
      lock->l_len != 1 || !Leads_To_Setting(descriptor, "STOPPED_AT_READ_PAST_FAILURE")) {
    return;
  }
  stopped = true;
  raise(SIGSTOP);
}

int Lock_Through(Control real, int descriptor, int command, void* argument) {
  Stop_At_Lock_Of(descriptor, command, argument);
  Stop_At_Read_Past_Failure(descriptor, command, argument);
  const int result = real(descriptor, command, argument);
  if (result == 0) Stop_After_Shared_Lock_Of(descriptor, command, argument);
  return result;
}

int Control_Through(Control real, int descriptor, int command, void* argument) {
  if (realClose == nullptr) realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
  if (real == nullptr || realClose == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  command = Lock_Of_Process(descriptor, command);
  const char* folder = std::getenv("PRIVATE_LOCKS");
  if (!Is_Lock_Command(command)) return real(descriptor, command, argument);
  if (folder == nullptr) return Lock_Through(real, descriptor, command, argument);
  pthread_mutex_lock(&standInsLock);
  const int standIn = Stand_In_Of(descriptor, folder);
  pthread_mutex_unlock(&standInsLock);
  if (standIn < 0) {
    errno = ENOLCK;
    return -1;
  }
  return real(standIn, command, argument);
}

// Once something was written to a file whose path holds the setting's text.
void Kill_After_Write(int descriptor, ssize_t written, const char* setting) {
  char path[PATH_MAX];
  if (written > 0 && std::getenv(setting) != nullptr && Path_Of(descriptor, path) &&
      Holds_Setting(path, setting)) {
    raise(SIGKILL);
  }
}

// A write at an offset to a file whose path ends in the text of SHORT_WRITES writes only up to
// 100 bytes past the next block of 512 bytes, as a FUSE file system may answer: the count that it
// gives back ends inside a block. The caller is to write the rest.
size_t Cut_Short(int descriptor, size_t count, off_t offset) {
  constexpr off_t kBlock = 512;
  char path[PATH_MAX];
  if (std::getenv("SHORT_WRITES") == nullptr || !Path_Of(descriptor, path) ||
      !Ends_With_Setting(path, "SHORT_WRITES")) {
    return count;
  }
  return std::min(count, static_cast<size_t>((offset / kBlock + 1) * kBlock - offset + 100));
}

ssize_t Write_Through(WriteAt real, int descriptor, const void* bytes, size_t count, off_t offset) {
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  if (Leads_To_Setting(descriptor, "FAILING_WRITES") ||
      (nextWriteFails && !writeFailed.exchange(true))) {
    errno = EIO;
    return -1;
  }
  const ssize_t written = real(descriptor, bytes, Cut_Short(descriptor, count, offset), offset);
  Kill_After_Write(descriptor, written, "KILLED_AFTER_WRITE");
  if (written > 0 && (syncFailed || truncateFailed) &&
      Leads_To_Setting(descriptor, "KILLED_AFTER_WRITE_PAST_FAILURE")) {
    raise(SIGKILL);
  }
  return written;
}

using OpenStream = FILE* (*)(const char*, const char*);

// A library that makes a file by its name, such as a zip writer, opens it so; the C library opens
// it without passing through open().
FILE* Open_Stream_Through(OpenStream real, const char* path, const char* mode) {
  if (mode != nullptr && (mode[0] == 'w' || mode[0] == 'a') && std::strchr(mode, 'x') == nullptr)
    Link_At_Lookup_Of(path);
  if (real == nullptr) {
    errno = ENOSYS;
    return nullptr;
  }
  return real(path, mode);
}

// Another program makes a file at the name, once, right before the program's rename or second
// name goes there (the text is failing_files.h's kFilledBeforeRename).
void Fill_Before_Rename(const char* to) {
  static bool filled = false;
  if (filled || !Holds_Setting(to, "FILLED_BEFORE_RENAME")) return;
  filled = true;
  const int made = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (made < 0) return;
  write(made, kFilledBeforeRename, sizeof kFilledBeforeRename - 1);
  close(made);
}

}  // namespace

extern "C" {

// Straight to the kernel, so that it serves before the real calls are found, as at start-up.
ssize_t write(int descriptor, const void* bytes, size_t count) {
  const ssize_t written = syscall(SYS_write, descriptor, bytes, count);
  Kill_After_Write(descriptor, written, "KILLED_IN_WRITE");
  return written;
}

ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset) {
  return Write_Through(realWriteAt, descriptor, bytes, count, offset);
}

ssize_t pwrite64(int descriptor, const void* bytes, size_t count, off_t offset) {
  return Write_Through(realWideWriteAt, descriptor, bytes, count, offset);
}

int ftruncate(int descriptor, off_t size) {
  return Truncate_Through(realTruncate, descriptor, size);
}

int ftruncate64(int descriptor, off_t size) {
  return Truncate_Through(realWideTruncate, descriptor, size);
}

int fstat(int descriptor, struct stat* status) {
  return Status_Through(realStatus, "fstat", descriptor, status);
}

// A look at the open file itself, by its descriptor and no path, fails as its fstat does.
int statx(int folder, const char* path, int flags, unsigned int mask, struct statx* status) {
  if (realExtendedStatus == nullptr)
    realExtendedStatus = reinterpret_cast<ExtendedStatus>(dlsym(RTLD_NEXT, "statx"));
  if (realExtendedStatus == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  if ((flags & AT_EMPTY_PATH) != 0 && *path == '\0') {
    if (const int failure = Status_Failure(folder); failure != 0) {
      errno = failure;
      return -1;
    }
  }
  return realExtendedStatus(folder, path, flags, mask, status);
}

int fstat64(int descriptor, struct stat64* status) {
  return Status_Through(realWideStatus, "fstat64", descriptor,
                        reinterpret_cast<struct stat*>(status));
}

int unlink(const char* path) {
  if (!removalFailed && Ends_With_Setting(path, "FAILED_REMOVAL_OF") &&
      !removalFailed.exchange(true)) {
    errno = EIO;
    return -1;
  }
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
  if (Refused_Sync(descriptor) || Failed_Sync(descriptor)) return -1;
  const int outcome = realSync(descriptor);
  if (outcome == 0) Forget_Removals_In(descriptor);
  if (outcome == 0 && std::getenv("UNSYNCED_RENAMES") != nullptr) {
    char link[64];
    char folder[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, folder, sizeof folder - 1);
    struct stat status {};
    if (length > 0 && fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
      folder[length] = '\0';
      Forget_Renames_In(folder);
    }
  }
  if (outcome == 0) Forget_Unsynced_Data_Of(descriptor);
  if (outcome == 0) Note_Sync_Of(descriptor);
  if (outcome == 0) Kill_After_Sync_Of(descriptor);
  if (outcome == 0) Stop_After_Sync_Of(descriptor);
  return outcome;
}

int fdatasync(int descriptor) {
  if (realDataSync == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  if (Refused_Sync(descriptor) || Failed_Sync(descriptor)) return -1;
  const int outcome = realDataSync(descriptor);
  if (outcome == 0) Note_Sync_Of(descriptor);
  if (outcome == 0) Kill_After_Sync_Of(descriptor);
  if (outcome == 0) Stop_After_Sync_Of(descriptor);
  return outcome;
}

// Libraries loaded before this one may call these before its constructor has run.
int fcntl(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (realControl == nullptr) realControl = reinterpret_cast<Control>(dlsym(RTLD_NEXT, "fcntl"));
  return Control_Through(realControl, descriptor, command, argument);
}

int fcntl64(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (realWideControl == nullptr)
    realWideControl = reinterpret_cast<Control>(dlsym(RTLD_NEXT, "fcntl64"));
  return Control_Through(realWideControl, descriptor, command, argument);
}

int gethostname(char* name, size_t length) {
  static const auto real =
      reinterpret_cast<int (*)(char*, size_t)>(dlsym(RTLD_NEXT, "gethostname"));
  const char* given = std::getenv("HOST_NAME");
  if (given == nullptr) {
    if (real != nullptr) return real(name, length);
    errno = ENOSYS;
    return -1;
  }
  if (std::strlen(given) >= length) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::strcpy(name, given);
  return 0;
}

int flock(int descriptor, int operation) {
  static const auto real = reinterpret_cast<WholeLock>(dlsym(RTLD_NEXT, "flock"));
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  char path[PATH_MAX];
  if ((operation & LOCK_EX) != 0 && (fcntl(descriptor, F_GETFL) & O_ACCMODE) == O_RDONLY &&
      Path_Of(descriptor, path) && Holds_Setting(path, "EXCLUSIVE_LOCKS_NEED_WRITING")) {
    errno = EBADF;
    return -1;
  }
  if (const char* folder = std::getenv("PRIVATE_WHOLE_LOCKS"); folder != nullptr) {
    pthread_mutex_lock(&standInsLock);
    const int standIn = Stand_In_Of(descriptor, folder);
    pthread_mutex_unlock(&standInsLock);
    if (standIn < 0) {
      errno = ENOLCK;
      return -1;
    }
    return real(standIn, operation);
  }
  return real(descriptor, operation);
}

// The stand-in goes with its descriptor, and with it the locks that were taken through it.
int close(int descriptor) {
  if (realClose == nullptr) realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
  if (realClose == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  if (descriptor >= 0 && descriptor < kMostDescriptors) {
    pthread_mutex_lock(&standInsLock);
    if (standIns[descriptor].descriptor >= 0) {
      realClose(standIns[descriptor].descriptor);
      standIns[descriptor].descriptor = -1;
    }
    pthread_mutex_unlock(&standInsLock);
  }
  if (std::getenv("NAMELESS_FSTAT") != nullptr) Forget_Name_Of(descriptor);
  return realClose(descriptor);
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

FILE* fopen(const char* path, const char* mode) {
  static const auto real = reinterpret_cast<OpenStream>(dlsym(RTLD_NEXT, "fopen"));
  return Open_Stream_Through(real, path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  static const auto real = reinterpret_cast<OpenStream>(dlsym(RTLD_NEXT, "fopen64"));
  return Open_Stream_Through(real, path, mode);
}

int chmod(const char* path, mode_t mode) {
  static const auto real =
      reinterpret_cast<int (*)(const char*, mode_t)>(dlsym(RTLD_NEXT, "chmod"));
  Link_At_Lookup_Of(path);
  if (real == nullptr) return static_cast<int>(syscall(SYS_fchmodat, AT_FDCWD, path, mode));
  return real(path, mode);
}

int lstat(const char* path, struct stat* status) {
  static const auto real =
      reinterpret_cast<int (*)(const char*, struct stat*)>(dlsym(RTLD_NEXT, "lstat"));
  Link_At_Lookup_Of(path);
  if (real == nullptr)
    return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, status, AT_SYMLINK_NOFOLLOW));
  return real(path, status);
}

int lstat64(const char* path, struct stat64* status) {
  static const auto real =
      reinterpret_cast<int (*)(const char*, struct stat64*)>(dlsym(RTLD_NEXT, "lstat64"));
  Link_At_Lookup_Of(path);
  if (real == nullptr)
    return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, status, AT_SYMLINK_NOFOLLOW));
  return real(path, status);
}

int mkdir(const char* path, mode_t mode) {
  if (realMakeFolder == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int outcome = realMakeFolder(path, mode);
  if (outcome == 0 && Holds_Setting(path, "UNSYNCED_RENAMES")) Note_Made_Folder(path);
  return outcome;
}

int rename(const char* from, const char* to) {
  if (Holds_Setting(from, "UNRENAMABLE_FILES")) {
    errno = EIO;
    return -1;
  }
  Fill_Before_Rename(to);
  if (realRename == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int outcome = realRename(from, to);
  if (outcome == 0 &&
      (Holds_Setting(from, "UNSYNCED_RENAMES") || Holds_Setting(to, "UNSYNCED_RENAMES")))
    Note_Rename(from, to);
  static bool stoppedAfterRename = false;
  if (outcome == 0 && !stoppedAfterRename && Holds_Setting(to, "STOPPED_AFTER_RENAME")) {
    stoppedAfterRename = true;
    raise(SIGSTOP);
  }
  return outcome;
}

int link(const char* from, const char* to) {
  Fill_Before_Rename(to);
  if (realLink == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return realLink(from, to);
}

// Relative paths only from the current folder, as this system names them.
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (fromFolder == AT_FDCWD && Holds_Setting(from, "UNRENAMABLE_FILES")) {
    errno = EIO;
    return -1;
  }
  // As NFS and CIFS do.
  if (flags != 0 && toFolder == AT_FDCWD && Holds_Setting(to, "FILLED_BEFORE_RENAME")) {
    errno = EINVAL;
    return -1;
  }
  if (realRenameAt2 == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int outcome = realRenameAt2(fromFolder, from, toFolder, to, flags);
  if (outcome == 0 && fromFolder == AT_FDCWD && toFolder == AT_FDCWD &&
      (Holds_Setting(from, "UNSYNCED_RENAMES") || Holds_Setting(to, "UNSYNCED_RENAMES")))
    Note_Rename(from, to);
  return outcome;
}

ssize_t fgetxattr(int descriptor, const char* name, void* value, size_t size) {
  return Keeps_Attributes(realGetAttribute) ? realGetAttribute(descriptor, name, value, size) : -1;
}

int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags) {
  return Keeps_Attributes(realSetAttribute) ? realSetAttribute(descriptor, name, value, size, flags)
                                            : -1;
}

ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
  return Keeps_Attributes(realGetPathAttribute) ? realGetPathAttribute(path, name, value, size)
                                                : -1;
}

int setxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
  return Keeps_Attributes(realSetPathAttribute)
             ? realSetPathAttribute(path, name, value, size, flags)
             : -1;
}

ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) {
  return Keeps_Attributes(realGetLinkAttribute) ? realGetLinkAttribute(path, name, value, size)
                                                : -1;
}

int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
  return Keeps_Attributes(realSetLinkAttribute)
             ? realSetLinkAttribute(path, name, value, size, flags)
             : -1;
}
}
