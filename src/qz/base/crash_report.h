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

// The program whose dumps these are, so that its dumps keep only their own company (see
// dump_names.h). Empty until it is known.
void Set_Dump_Owner(std::string_view program);

enum class DumpKind {
  Whole,       // of the kind asked for
  Reduced,     // the full dump could not be written, and this one leaves out the mapped files
  Incomplete,  // gcore failed part of the way
};

struct DumpResult {
  std::string_view name;  // as written; empty when there is no dump
  DumpKind kind = DumpKind::Whole;
  std::string_view diagnostics;  // the "-FAILED" lines, and why there is no dump
};

// Has gcore write this process's core file, readable by its user alone. A full dump holds the
// mapped code too; when it cannot be written, a reduced one is tried. Without a name, the dump
// takes a default name in the current directory that no other file has (dump_names.h); a name
// given is written over. Writes nothing, with a line that says why, when the file cannot be made
// or when the disk would be left with less than a tenth free. Removes first, in
// the dump's directory, what was being written for a process that was ended meanwhile; after a
// dump, whole or not, the older dumps of this program there beyond kDumpsKept.
DumpResult WriteMiniDump(std::string_view name = {}, bool full = true);

}  // namespace kiv
