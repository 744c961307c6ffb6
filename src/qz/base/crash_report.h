// What a crashed program leaves behind: a report in plain text and a dump that gdb opens.
//
// The heap may be damaged or locked by then, so nothing here allocates once the handler is
// installed. Texts are returned in buffers made beforehand, valid until the next call of the same
// function; one thread at a time.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kiv {

struct Fault {
  const siginfo_t& signal;
  const ucontext_t& context;

  bool IsStackOverflow() const;
};

// The filter runs once, on the faulting thread, for the first SIGSEGV or SIGBUS; the signal then
// ends the process. The thread that installs it gets a spare stack, so that it survives an
// overflow.
void Install_Crash_Filter(void (*filter)(const Fault& fault));

// System, process, the fault's address and registers (when there is one) and the call stack.
// Lines end in CR LF.
std::string_view BuildCrashReport(const Fault* fault);

// The report's first line, and its last part.
std::string_view Windows_Version_Text();
std::string_view Format_Call_Stack(const Fault* fault);

// Return addresses from the faulting instruction (or the caller) outwards; gives those it filled.
std::span<void*> Capture_Stack(const Fault* fault, std::span<void*> addresses);

struct LoadedModule {
  std::string_view path;  // native
  const void* base;
};
std::optional<LoadedModule> Find_Module_Of_Address(const void* address);

// "qz.20240131_093000.dmp"
std::string_view Default_Dump_Name();

// Dumps leave a tenth of their disk free, and of the dumps with default names in a directory only
// the newest few stay.
inline constexpr size_t kDumpsKept = 5;

// Whether the disk of this native name has more than a tenth free, or cannot be asked.
bool Has_Room_For_Dump(std::string_view name = Default_Dump_Name());

// Has gcore write this process's core file, readable by its user alone, under a native name. A full
// dump holds the mapped code too. Gives the "-FAILED" lines: nothing when it worked at once, and
// nothing when the file cannot even be made. Without room on the disk, writes nothing and gives a
// line that says so; after a dump, removes the older ones of its directory beyond kDumpsKept.
std::string_view WriteMiniDump(std::string_view name = Default_Dump_Name(), bool full = true);

}  // namespace kiv
