#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "qz/base/crash_report.h"
#include "qz/base/fixed_text.h"
#include "qz/base/local_time.h"
#include "qz/base/native_files.h"

namespace kiv {
namespace {

using PathText = FixedText<PATH_MAX>;

constexpr mode_t kPrivateMode = 0600;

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

// A dump larger than all the machine's memory is mostly nothing, and would fill the disk.
void Limit_File_Size() {
  struct sysinfo machine {};
  if (sysinfo(&machine) != 0) return;
  const rlim_t memory = (machine.totalram + machine.totalswap) * machine.mem_unit;
  const rlimit limit{memory, memory};
  setrlimit(RLIMIT_FSIZE, &limit);
}

[[noreturn]] void Become_Gcore(const char* prefix, const char* process) {
  Limit_File_Size();
  umask(S_IRWXG | S_IRWXO);
  const int nowhere = open("/dev/null", O_RDWR);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(nowhere, stream);
  execlp("gcore", "gcore", "-o", prefix, process, nullptr);
  _exit(ENOENT);
}

// Gives 0 or an errno value.
int Dump_Process(const PathText& name) {
  FixedText<16> process;
  process.Append("{}", getpid());
  const pid_t child = _Fork();  // unlike fork, it takes none of the allocator's locks
  if (child < 0) return errno;
  if (child == 0) Become_Gcore(name.CString(), process.CString());

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  PathText written;
  written.Append("{}.{}", name.View(), process.View());
  const bool produced = std::rename(written.CString(), name.CString()) == 0;
  if (produced && status == 0) return 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == ENOENT ? ENOENT : EIO;
}

}  // namespace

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
  PathText path;
  path.Append("{}", name);
  if (!Descriptor(open(path.CString(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateMode))
           .IsOpen()) {
    return {};
  }

  const auto attempt = [&](std::string_view mappings) {
    Choose_Mappings(mappings);
    const int error = Dump_Process(path);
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

  if (error != 0) diagnostics.Append("{}", strerrordesc_np(error));
  return diagnostics.View();
}

}  // namespace kiv
