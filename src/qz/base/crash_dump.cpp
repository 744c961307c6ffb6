#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/disk_space.h"
#include "platform/file.h"
#include "qz/base/crash_report.h"
#include "qz/base/fixed_text.h"
#include "qz/base/local_time.h"
#include "qz/base/native_files.h"

namespace kiv {
namespace {

using PathText = FixedText<PATH_MAX>;

constexpr mode_t kPrivateMode = 0600;
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kNoLimit = ~uint64_t{0};

// "qz.20240131_093000.dmp"
constexpr std::string_view kDumpPrefix = "qz.";
constexpr std::string_view kDumpSuffix = ".dmp";
constexpr size_t kDumpNameSize = 22;
constexpr size_t kDumpTimeSeparatorAt = 11;

using DumpName = FixedText<kDumpNameSize>;

// Which mappings a core holds (see core(5)); the second leaves out those of files.
constexpr std::string_view kAllMappings = "0x3f";
constexpr std::string_view kDataMappings = "0x33";

void Choose_Mappings(std::string_view filter) {
  const Descriptor setting(open("/proc/self/coredump_filter", O_WRONLY | O_CLOEXEC));
  Write_Fully(setting.Get(), filter);
}

// A line of /proc/self/maps begins "start-end permissions".
void Leave_Out_If_Inaccessible(std::string_view mapping) {
  if (mapping.find(" ---p ") == std::string_view::npos) return;
  const char* const last = mapping.data() + mapping.size();
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  const char* const dash = std::from_chars(mapping.data(), last, start, 16).ptr;
  std::from_chars(dash + 1, last, end, 16);
  madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTDUMP);
}

// gcore would write out, as zeros, the address space that allocators have merely reserved.
void Leave_Out_Reserved_Memory() {
  const Descriptor maps(open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
  FixedText<64> line;
  for (char c = 0; read(maps.Get(), &c, 1) == 1;) {
    line.Append("{}", c);
    if (c != '\n') continue;
    Leave_Out_If_Inaccessible(line.View());
    line.Clear();
  }
}

// A dump larger than all the machine's memory is mostly nothing, and would fill the disk. One that
// reaches `room` is cut there, and gcore fails instead of being ended by the signal.
void Limit_File_Size(uint64_t room) {
  struct sysinfo machine {};
  rlim_t size = room;
  if (sysinfo(&machine) == 0) {
    size = std::min<rlim_t>(size, (machine.totalram + machine.totalswap) * machine.mem_unit);
  }
  if (size == kNoLimit) return;
  const rlimit limit{size, size};
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_IGN);
}

[[noreturn]] void Become_Gcore(const char* prefix, const char* process, uint64_t room) {
  Limit_File_Size(room);
  umask(S_IRWXG | S_IRWXO);
  const int nowhere = open("/dev/null", O_RDWR);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(nowhere, stream);
  execlp("gcore", "gcore", "-o", prefix, process, nullptr);
  _exit(ENOENT);
}

// Gives 0 or an errno value: EFBIG, with nothing left on the disk, when the dump would take more
// than `room`.
int Dump_Process(const PathText& name, uint64_t room) {
  FixedText<16> process;
  process.Append("{}", getpid());
  const pid_t child = _Fork();  // unlike fork, it takes none of the allocator's locks
  if (child < 0) return errno;
  if (child == 0) Become_Gcore(name.CString(), process.CString(), room);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  PathText written;
  written.Append("{}.{}", name.View(), process.View());
  struct stat file {};
  if (room != kNoLimit && stat(written.CString(), &file) == 0 &&
      static_cast<uint64_t>(file.st_size) >= room) {
    unlink(written.CString());
    return EFBIG;
  }
  const bool produced = std::rename(written.CString(), name.CString()) == 0;
  if (produced && status == 0) return 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == ENOENT ? ENOENT : EIO;
}

bool Is_Default_Dump_Name(std::string_view name) {
  const auto digits = [&](size_t from, size_t count) {
    return std::ranges::all_of(name.substr(from, count),
                               [](char c) { return c >= '0' && c <= '9'; });
  };
  return name.size() == kDumpNameSize && name.starts_with(kDumpPrefix) &&
         name.ends_with(kDumpSuffix) && name[kDumpTimeSeparatorAt] == '_' &&
         digits(kDumpPrefix.size(), kDumpTimeSeparatorAt - kDumpPrefix.size()) &&
         digits(kDumpTimeSeparatorAt + 1,
                kDumpNameSize - kDumpSuffix.size() - kDumpTimeSeparatorAt - 1);
}

PathText Directory_Of(std::string_view name) {
  PathText directory;
  const size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return directory.Append(".");
  return directory.Append("{}", slash == 0 ? "/" : name.substr(0, slash));
}

// Calls `visit` with the name of every dump of the default form in the directory.
template <typename Visit>
void For_Each_Dump(int directory, Visit visit) {
  lseek(directory, 0, SEEK_SET);
  alignas(dirent64) std::array<char, 4096> entries;
  for (ssize_t size; (size = getdents64(directory, entries.data(), entries.size())) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + at);
      at += entry->d_reclen;
      if (Is_Default_Dump_Name(entry->d_name)) visit(entry->d_name);
    }
  }
}

// In descending order, as their names hold their times.
struct NewestDumps {
  std::array<DumpName, kDumpsKept> names;
  size_t held = 0;
  size_t seen = 0;

  void Offer(const char* name) {
    ++seen;
    size_t at = held;
    while (at > 0 && names[at - 1].View() < name) --at;
    if (at == names.size()) return;
    for (size_t moved = std::min(held, names.size() - 1); moved > at; --moved) {
      names[moved] = names[moved - 1];
    }
    names[at].Clear().Append("{}", name);
    held = std::min(held + 1, names.size());
  }
};

void Remove_Older_Dumps(const PathText& directoryName) {
  const Descriptor directory(open(directoryName.CString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.IsOpen()) return;
  NewestDumps newest;
  For_Each_Dump(directory.Get(), [&](const char* name) { newest.Offer(name); });
  if (newest.seen <= kDumpsKept) return;
  const std::string_view oldestKept = newest.names.back().View();
  For_Each_Dump(directory.Get(), [&](const char* name) {
    if (std::string_view(name) < oldestKept) unlinkat(directory.Get(), name, 0);
  });
}

std::optional<DiskSpace> Disk_For_Dump(std::string_view name) {
  return Disk_Space_Of(Directory_Of(name).CString());
}

}  // namespace

bool Has_Room_For_Dump(std::string_view name) {
  const auto disk = Disk_For_Dump(name);
  return !disk || disk->Above_Reserve() > 0;
}

std::string_view Default_Dump_Name() {
  static constinit FixedText<32> name;
  const std::tm now = Local_Time_Parts(std::time(nullptr));
  name.Clear().Append("qz.{:04}{:02}{:02}_", now.tm_year + kTmFirstYear, now.tm_mon + 1,
                      now.tm_mday);
  return name.Append("{:02}{:02}{:02}.dmp", now.tm_hour, now.tm_min, now.tm_sec).View();
}

std::string_view WriteMiniDump(std::string_view name, bool full) {
  static constinit FixedText<256> diagnostics;
  diagnostics.Clear();
  const auto disk = Disk_For_Dump(name);
  if (disk && disk->Above_Reserve() == 0) {
    return diagnostics
        .Append("No dump was written: less than a tenth of the disk is free ({} of {} MiB).\n",
                disk->available / kMiB, disk->total / kMiB)
        .View();
  }
  const uint64_t room = disk ? disk->Above_Reserve() : kNoLimit;
  PathText path;
  path.Append("{}", name);
  if (!Descriptor(open(path.CString(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateMode))
           .IsOpen()) {
    return {};
  }

  const auto attempt = [&](std::string_view mappings) {
    Choose_Mappings(mappings);
    const int error = Dump_Process(path, room);
    if (error != 0)
      diagnostics.Append("MiniDumpWriteDump -FAILED (LastError:{:x})\n",
                         Number_Of(Win_Error(error)));
    return error;
  };
  Leave_Out_Reserved_Memory();
  // Where only ancestors may trace a process, this admits its own children too.
  prctl(PR_SET_PTRACER, getpid());
  int error = attempt(full ? kAllMappings : kDataMappings);
  if (error != 0 && full) error = attempt(kDataMappings);
  prctl(PR_SET_PTRACER, 0);
  Choose_Mappings(kDataMappings);

  if (error == EFBIG) {
    unlink(path.CString());
    return diagnostics
        .Append("No dump was written: it would have left less than a tenth of the disk free.\n")
        .View();
  }
  if (error != 0) diagnostics.Append("{}", strerrordesc_np(error));
  if (error == 0) Remove_Older_Dumps(Directory_Of(name));
  return diagnostics.View();
}

}  // namespace kiv
