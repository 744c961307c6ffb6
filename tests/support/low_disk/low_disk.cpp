// Answers the free-space query as a disk of a given size would, with a given room left on it less
// what the files under one directory take now, so that the room shrinks as a program writes there.
// Without its setting, or for a query it cannot answer, the real query answers.
//
//   LOW_DISK=total:room[:directory]   (bytes)
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned long kBlock = 4096;

// The two forms are one on a 64-bit system.
static_assert(sizeof(struct statvfs) == sizeof(struct statvfs64));
using Query = int (*)(const char*, void*);

uint64_t Bytes_Under(const std::string& directory) {
  uint64_t total = 0;
  DIR* entries = opendir(directory.c_str());
  if (entries == nullptr) return 0;
  while (const dirent* entry = readdir(entries)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const std::string path = directory + '/' + entry->d_name;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) total += Bytes_Under(path);
    if (S_ISREG(status.st_mode)) total += static_cast<uint64_t>(status.st_size);
  }
  closedir(entries);
  return total;
}

// Reads the setting without allocating, as a crash handler may ask.
bool Pretend(struct statvfs* disk) {
  const char* setting = std::getenv("LOW_DISK");
  if (setting == nullptr) return false;
  char* rest = nullptr;
  const uint64_t total = std::strtoull(setting, &rest, 10);
  if (*rest != ':') return false;
  uint64_t room = std::strtoull(rest + 1, &rest, 10);
  if (*rest == ':') {
    const uint64_t used = Bytes_Under(rest + 1);
    room = room > used ? room - used : 0;
  }
  *disk = {};
  disk->f_bsize = disk->f_frsize = kBlock;
  disk->f_blocks = total / kBlock;
  disk->f_bfree = disk->f_bavail = room / kBlock;
  disk->f_files = disk->f_ffree = disk->f_favail = 1'000'000;
  disk->f_namemax = 255;
  return true;
}

// Found at load, as a crash handler may ask too.
Query realQuery = nullptr;
Query realWideQuery = nullptr;

__attribute__((constructor)) void Find_Real_Queries() {
  realQuery = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "statvfs"));
  realWideQuery = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "statvfs64"));
}

int Real_Query(Query real, const char* path, void* disk) {
  return real != nullptr ? real(path, disk) : -1;
}

}  // namespace

extern "C" {

int statvfs(const char* path, struct statvfs* disk) {
  const int result = Real_Query(realQuery, path, disk);
  return result == 0 && Pretend(disk) ? 0 : result;
}

int statvfs64(const char* path, struct statvfs64* disk) {
  const int result = Real_Query(realWideQuery, path, disk);
  return result == 0 && Pretend(reinterpret_cast<struct statvfs*>(disk)) ? 0 : result;
}
}
