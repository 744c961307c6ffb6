/*
 * Turns a SIGSEGV or SIGBUS into a call of the installed filter, and builds the texts that
 * describe a fault. On_Fault lets one thread through and passes on the signal's data and the
 * registers. BuildCrashReport joins system, process, fault and call stack, the last from
 * Capture_Stack by way of Format_Call_Stack. The texts live in static buffers, so a view is
 * overwritten by the next call of the function that gave it, and two threads must not build
 * reports at once.
 */
#include "qz/base/crash_report.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>

#include "qz/base/fixed_text.h"

namespace kiv {
namespace {

constexpr std::size_t kReportSize = 8000;
constexpr std::size_t kLongestPath = 260;
constexpr std::size_t kMostFrames = 50;
constexpr std::size_t kMostHandlerFrames = 14;
constexpr std::size_t kInstructionBytes = 16;
constexpr std::uint64_t kWriteAccess = 0x2;  // in the page fault's error code
constexpr std::uint64_t kStackReach = 64 * 1024;

using ReportText = FixedText<kReportSize>;

std::atomic<void (*)(const Fault&)> crashFilter;
std::atomic<pid_t> crashedThread = 0;
std::array<char, 1 << 20> spareStack;  // room for a filter that shows a window

std::uint64_t Register(const Fault& fault, int index) {
  return static_cast<std::uint64_t>(fault.context.uc_mcontext.gregs[index]);
}

std::uint64_t Fault_Address(const Fault& fault) {
  return reinterpret_cast<std::uintptr_t>(fault.signal.si_addr);
}

// A failed exchange leaves in `first` the thread that came before. If that is this same thread,
// the filter itself has faulted, so it is not run again and the default action follows.
void On_Fault(int number, siginfo_t* signal, void* context) {
  pid_t first = 0;
  if (crashedThread.compare_exchange_strong(first, gettid())) {
    crashFilter.load()({*signal, *static_cast<const ucontext_t*>(context)});
  } else if (first != gettid()) {
    while (true) pause();  // the first thread finishes its report, and ends the process
  }
  ::signal(number, SIG_DFL);
  // The signal is blocked while its handler runs, so this one stays pending and ends the process
  // when the handler returns.
  raise(number);
}

void Append_Process(ReportText& report) {
  std::array<char, kLongestPath + 1> path{};
  // readlink adds no terminator; the zeroed extra byte serves as one when the path fills all 260.
  const bool known = readlink("/proc/self/exe", path.data(), kLongestPath) > 0;
  report.Append("\r\nProcess:  {}", known ? path.data() : "");
}

// Read through the kernel, which refuses an unreadable address instead of faulting again.
void Append_Instruction(ReportText& report, std::uint64_t address) {
  std::array<std::uint8_t, 2 * kInstructionBytes> code{};
  const iovec copy{code.data(), code.size()};
  const iovec original{reinterpret_cast<void*>(address), code.size()};
  report.Append("\r\nInstruction: ");
  // All 32 bytes must be readable, though only 16 are shown: a copy cut short by an unmapped page
  // leaves the label without bytes.
  if (process_vm_readv(getpid(), &copy, 1, &original, 1, 0) != std::ssize(code)) return;
  for (const std::uint8_t byte : std::span(code).first(kInstructionBytes))
    report.Append(" {:02X}", byte);
}

void Append_Registers(ReportText& report, const Fault& fault) {
  const auto pair = [&](fmt::format_string<const std::uint64_t&, const std::uint64_t&> line,
                        int first, int second) {
    report.Append(line, Register(fault, first), Register(fault, second));
  };
  report.Append("\r\nRegisters:");
  pair("\r\nRAX: {:016x}  RBX: {:016x}", REG_RAX, REG_RBX);
  pair("\r\nRCX: {:016x}  RDX: {:016x}", REG_RCX, REG_RDX);
  pair("\r\nRSI: {:016x}  RDI: {:016x}", REG_RSI, REG_RDI);
  pair("\r\nRSP: {:016x}  RBP: {:016x}", REG_RSP, REG_RBP);
  pair("\r\nR8,9: {:016x} {:016x}", REG_R8, REG_R9);
  pair("\r\nR10,11: {:016x} {:016x}", REG_R10, REG_R11);
  pair("\r\nR12,13: {:016x} {:016x}", REG_R12, REG_R13);
  pair("\r\nR14,15: {:016x} {:016x}", REG_R14, REG_R15);
  pair("\r\nRIP: {:016x}  EFlags: {:08X}", REG_RIP, REG_EFL);
}

void Append_Fault(ReportText& report, const Fault& fault) {
  // An error code of 0x6 has the write bit set and gives "Write"; 0x4 gives "Read".
  const bool writing = (Register(fault, REG_ERR) & kWriteAccess) != 0;
  report.Append("\r\nException Addr:  {:016x}", Register(fault, REG_RIP));
  report.Append("\r\nException Code:  {:016x}", fault.signal.si_signo);
  report.Append("\r\n{} Address:  {:016x}", writing ? "Write" : "Read", Fault_Address(fault));
  Append_Instruction(report, Register(fault, REG_RIP));
  Append_Registers(report, fault);
}

}  // namespace

bool Fault::IsStackOverflow() const {
  const std::uint64_t stackPointer = Register(*this, REG_RSP);
  // Adding to the address, rather than subtracting from the stack pointer, avoids wrapping below
  // zero. With RSP at 0x7ffd00010000, addresses from 0x7ffd00000001 to 0x7ffd0001ffff count.
  return Fault_Address(*this) + kStackReach > stackPointer &&
         Fault_Address(*this) < stackPointer + kStackReach;
}

void Install_Crash_Filter(void (*filter)(const Fault& fault)) {
  // Stored before the handlers are installed, because On_Fault calls it without a null check.
  crashFilter = filter;
  // The unwinder and the time zone allocate when they are first used.
  Format_Call_Stack(nullptr);
  tzset();

  const stack_t stack{.ss_sp = spareStack.data(), .ss_size = spareStack.size()};
  // An overflowed stack has no room for the handler, hence the spare one. sigaltstack holds for
  // the calling thread alone, so this covers the thread that installs the filter.
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = On_Fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
}

std::string_view BuildCrashReport(const Fault* fault) {
  static constinit ReportText report;
  report.Clear().Append("{}", Windows_Version_Text());
  Append_Process(report);
  if (fault != nullptr) Append_Fault(report, *fault);
  return report.Append("\r\nCall Stack:{}", Format_Call_Stack(fault)).View();
}

std::string_view Windows_Version_Text() {
  static constinit FixedText<sizeof(utsname)> text;
  utsname system{};
  uname(&system);
  return text.Clear()
      .Append("{}:  {}, {}, {}", system.sysname, system.release, system.version, system.machine)
      .View();
}

std::string_view Format_Call_Stack(const Fault* fault) {
  static constinit ReportText lines;
  lines.Clear();
  std::array<void*, kMostFrames> addresses{};
  for (void* address : Capture_Stack(fault, addresses)) {
    lines.Append("\r\n  +{:016X}", reinterpret_cast<std::uintptr_t>(address));
  }
  return lines.View();
}

std::span<void*> Capture_Stack(const Fault* fault, std::span<void*> addresses) {
  // The 14 extra entries make up for the handler's own frames, which are dropped below, so that 50
  // can still remain.
  std::array<void*, kMostFrames + kMostHandlerFrames> buffer{};
  std::span<void*> frames(buffer.data(), backtrace(buffer.data(), std::ssize(buffer)));
  if (fault != nullptr) {
    // The frames before the faulting one are the handler's own.
    const auto faulting =
        std::ranges::find(frames, reinterpret_cast<void*>(Register(*fault, REG_RIP)));
    // When the faulting address is not among the frames, all are kept, the handler's included.
    if (faulting != frames.end()) frames = {faulting, frames.end()};
  } else if (!frames.empty()) {
    frames = frames.subspan(1);
  }
  addresses = addresses.first(std::min(addresses.size(), frames.size()));
  std::ranges::copy(frames.first(addresses.size()), addresses.begin());
  return addresses;
}

std::optional<LoadedModule> Find_Module_Of_Address(const void* address) {
  Dl_info module{};
  // dladdr gives 0 for an address in no loaded module, such as one on the heap.
  if (dladdr(address, &module) == 0 || module.dli_fname == nullptr) return std::nullopt;
  return LoadedModule{module.dli_fname, module.dli_fbase};
}

}  // namespace kiv
