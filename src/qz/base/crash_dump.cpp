#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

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
#include "qz/base/dump_names.h"
#include "qz/base/fixed_text.h"
#include "qz/base/language.h"
#include "qz/base/local_time.h"
#include "qz/base/native_files.h"

namespace kiv {
namespace {

using PathText = FixedText<PATH_MAX>;

constinit FixedText<PATH_MAX> dumpOwner;

constexpr mode_t kPrivateMode = 0600;
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kNoLimit = ~uint64_t{0};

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

// Gcore writes "<prefix>.<process>", `written`, which is `made`. Gives 0 or an errno value: EFBIG,
// with the file emptied, when the dump would take more than `room`. gcore writes over an empty
// file where it stands, and puts a new one in the place of any other.
int Dump_Process(const PathText& prefix, const PathText& written, int made, uint64_t room) {
  FixedText<16> process;
  process.Append("{}", getpid());
  const pid_t child = _Fork();  // unlike fork, it takes none of the allocator's locks
  if (child < 0) return errno;
  if (child == 0) Become_Gcore(prefix.CString(), process.CString(), room);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  struct stat file {};
  if (room != kNoLimit && lstat(written.CString(), &file) == 0 &&
      static_cast<uint64_t>(file.st_size) >= room) {
    ftruncate(made, 0);
    return EFBIG;
  }
  if (status == 0) return 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == ENOENT ? ENOENT : EIO;
}

PathText Directory_Of(std::string_view name) {
  PathText directory;
  const size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return directory.Append(".");
  return directory.Append("{}", slash == 0 ? "/" : name.substr(0, slash));
}

std::optional<DiskSpace> Disk_For_Dump(std::string_view name) {
  return Disk_Space_Of(Directory_Of(name).CString());
}

// The reasons for no dump go to the user, in the program's language and in Windows-1252.
template <size_t kCapacity>
void Say_Disk_Is_Low(FixedText<kCapacity>& text, const DiskSpace& disk) {
  if (Get_Language() == Language::Spanish) {
    text.Append(
        "No se ha escrito ning\xFAn volcado: queda libre menos de una d\xE9"
        "cima parte del disco ({} de {} MiB).\n",
        disk.available / kMiB, disk.total / kMiB);
  } else {
    text.Append("No dump was written: less than a tenth of the disk is free ({} of {} MiB).\n",
                disk.available / kMiB, disk.total / kMiB);
  }
}

std::string_view Too_Large_Text() {
  return Get_Language() == Language::Spanish
             ? "No se ha escrito ning\xFAn volcado: habr\xED"
               "a dejado libre menos de una d\xE9"
               "cima parte del disco.\n"
             : "No dump was written: it would have left less than a tenth of the disk free.\n";
}

// What the system says of the errors that a folder's write gives, in Spanish: the library's own
// texts are English, and a crashing program cannot ask for another locale's.
std::string_view Spanish_Description(int error) {
  switch (error) {
    case ENOENT: return "no existe el archivo o la carpeta";
    case ENOTDIR: return "una parte de la ruta no es una carpeta";
    case EACCES: return "permiso denegado";
    case EPERM: return "operaci\xF3n no permitida";
    case EROFS: return "sistema de archivos de solo lectura";
    case ENOSPC: return "no queda espacio en el disco";
    case EDQUOT: return "cuota de disco superada";
    case EIO: return "error de entrada o salida";
    case ENAMETOOLONG: return "nombre demasiado largo";
    case ELOOP: return "demasiados enlaces simb\xF3licos";
    case EMFILE:
    case ENFILE: return "demasiados archivos abiertos";
    default: {
      const char* described = strerrordesc_np(error);
      return described != nullptr ? described : "error desconocido";
    }
  }
}

template <size_t kCapacity>
FixedText<kCapacity>& Say_Folder_Is_Unwritable(FixedText<kCapacity>& text, int error) {
  if (Get_Language() == Language::Spanish) {
    return text.Append(
        "No se ha escrito ning\xFAn volcado: no se puede escribir en su carpeta ({}).\n",
        Spanish_Description(error));
  }
  return text.Append("No dump was written: its folder cannot be written ({}).\n",
                     strerrordesc_np(error));
}

// A name given is written over; a default one never is.
std::string_view Put_In_Place(const PathText& written, std::string_view name, std::time_t now) {
  if (name.empty()) return Place_Dump(written.CString(), now);
  PathText target;
  target.Append("{}", name);
  return std::rename(written.CString(), target.CString()) == 0 ? name : std::string_view();
}

}  // namespace

void Set_Dump_Owner(std::string_view program) { dumpOwner.Clear().Append("{}", program); }

DumpResult WriteMiniDump(std::string_view name, bool full) {
  static constinit FixedText<256> diagnostics;
  diagnostics.Clear();
  const std::time_t now = std::time(nullptr);
  Remove_Unfinished_Dumps(Directory_Of(name).CString());
  const auto disk = Disk_For_Dump(name);
  if (disk && disk->Above_Reserve() == 0) {
    Say_Disk_Is_Low(diagnostics, *disk);
    return {.diagnostics = diagnostics.View()};
  }
  const uint64_t room = disk ? disk->Above_Reserve() : kNoLimit;
  PathText prefix;
  prefix.Append("{}", name.empty() ? First_Dump_Name(now) : name);
  PathText written;
  written.Append("{}.{}", prefix.View(), getpid());
  // Made new where it stands. The name carries this process's number and this second, and what
  // another user of the folder left there, as a link to a file of this user's that the dump would
  // be written over, goes first; a name that stays taken writes no dump.
  unlink(written.CString());
  const Descriptor made(
      open(written.CString(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode));
  if (!made.IsOpen()) return {.diagnostics = Say_Folder_Is_Unwritable(diagnostics, errno).View()};

  const auto attempt = [&](std::string_view mappings) {
    Choose_Mappings(mappings);
    const int error = Dump_Process(prefix, written, made.Get(), room);
    if (error != 0)
      diagnostics.Append("MiniDumpWriteDump -FAILED (LastError:{:x})\n",
                         Number_Of(Win_Error(error)));
    return error;
  };
  Leave_Out_Reserved_Memory();
  // Where only ancestors may trace a process, this admits its own children too.
  prctl(PR_SET_PTRACER, getpid());
  int error = attempt(full ? kAllMappings : kDataMappings);
  const bool isReduced = error != 0 && full;
  if (isReduced) {
    ftruncate(made.Get(), 0);
    error = attempt(kDataMappings);
  }
  prctl(PR_SET_PTRACER, 0);
  Choose_Mappings(kDataMappings);

  if (error == EFBIG) {
    unlink(written.CString());
    return {.diagnostics = diagnostics.Append("{}", Too_Large_Text()).View()};
  }
  // gcore writes the dump by its name: one that another file took meanwhile is not this dump.
  struct stat file {};
  struct stat named {};
  if (fstat(made.Get(), &file) != 0 || lstat(written.CString(), &named) != 0 ||
      !Is_Same_File(file, named)) {
    return {.diagnostics = Say_Folder_Is_Unwritable(diagnostics, EEXIST).View()};
  }
  if (file.st_size == 0) {
    unlink(written.CString());
    return {.diagnostics = diagnostics.Append("{}", strerrordesc_np(error)).View()};
  }
  if (!dumpOwner.View().empty()) {
    fsetxattr(made.Get(), kDumpOwnerAttribute, dumpOwner.CString(), dumpOwner.View().size(), 0);
  }
  // Named for the second at which it is done: a dump that took long must not take a name of the
  // second it began in, which later crashes' pruning may have freed while an earlier crash's report
  // still names it. That second is read, and the name taken and the older dumps pruned, while no
  // other crash names its dump there.
  const DumpNamingLock naming(Directory_Of(name).CString());
  const std::string_view placed = Put_In_Place(written, name, std::time(nullptr));
  if (placed.empty()) {
    const int placing = errno;
    unlink(written.CString());
    return {.diagnostics = diagnostics.Append("{}", strerrordesc_np(placing)).View()};
  }
  // A dump that gcore left unfinished stays, and counts like any other.
  Remove_Older_Dumps(Directory_Of(placed).CString(), dumpOwner.View(), placed);
  if (error != 0) {
    diagnostics.Append("{}", strerrordesc_np(error));
    return {.name = placed, .kind = DumpKind::Incomplete, .diagnostics = diagnostics.View()};
  }
  return {.name = placed,
          .kind = isReduced ? DumpKind::Reduced : DumpKind::Whole,
          .diagnostics = diagnostics.View()};
}

}  // namespace kiv
