/*
 * Checks what a crash leaves behind: a text report, a dump that a debugger can open, and messages
 * when no dump can be made. The faults are real ones, raised in the child processes of
 * EXPECT_EXIT, where the installed filter writes its report to stderr for the pattern to match.
 * The later tests call the report and dump functions directly, without a fault.
 */
#include "qz/base/crash_report.h"

#include <gmock/gmock.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>

#include "qz/base/language.h"
#include "qz/base/native_files.h"
#include "support/children.h"
#include "support/low_disk/low_disk.h"

namespace kiv {
namespace {

using testing::HasSubstr;

// The dumps here go to the real disk, which what else the machine writes may bring near its tenth.
[[maybe_unused]] const bool kRoomyDisk = (test::Answer_Here_As_A_Roomy_Disk(), true);

// Two gibibytes of address space that cannot be accessed. The dump must come out smaller, so it
// may not contain the reserved range in full.
constexpr std::size_t kReserved = 2ULL << 30;

// Returns instead of exiting, so the process must still die of its SIGSEGV. The pattern ends with
// the call stack, so any diagnostics from the dump would make the match fail.
void Report_And_Dump(const Fault& fault) {
  Write_Fully(STDERR_FILENO, BuildCrashReport(&fault));
  Write_Fully(STDERR_FILENO, WriteMiniDump("crash.dmp").diagnostics);
}

// Kept out of line so that it has a frame of its own, whose name the debugger's backtrace must
// show. The core limit of 0 keeps the kernel from writing a core file besides the dump.
[[gnu::noinline]] void Write_To_Forbidden_Page() {
  const rlimit noCoreOfTheKernel{};
  setrlimit(RLIMIT_CORE, &noCoreOfTheKernel);
  Install_Crash_Filter(Report_And_Dump);
  *static_cast<volatile char*>(
      mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) = 1;
}

TEST(CrashReport, FaultLeavesAReportAndADumpThatOpens) {
  // The write goes to the first byte of a mapping, which starts on a page boundary, hence the
  // three zeros that end the address.
  EXPECT_EXIT(Write_To_Forbidden_Page(), testing::KilledBySignal(SIGSEGV),
              "^Linux:  .*Write Address:  [0-9a-f]{13}000\r\nInstruction: ( [0-9A-F]{2}){16}\r\n"
              "Registers:.*RIP: .*Call Stack:(\r\n  \\+[0-9A-F]{16})+$");
  // A dump holds the memory of the process, so nobody but the owner may read it.
  EXPECT_EQ(fs::status("crash.dmp").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_LT(fs::file_size("crash.dmp"), kReserved);
  const test::Outcome debugger =
      test::Run_Command({"/usr/bin/gdb", {"-batch", "-ex", "bt", Executable_Path(), "crash.dmp"}});
  EXPECT_THAT(debugger.output, HasSubstr("Write_To_Forbidden_Page")) << debugger.errors;
}

TEST(CrashReport, TellsAReadFromAWrite) {
  const auto readForbiddenPage = [] {
    Install_Crash_Filter([](const Fault& fault) {
      Write_Fully(STDERR_FILENO, BuildCrashReport(&fault));
      _exit(3);
    });
    const auto* page = static_cast<volatile const char*>(
        mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // Offset 16 is 0x10, hence the address ending in 010. The exception code 0b is 11, the number
    // of SIGSEGV. The volatile access keeps the compiler from dropping the read.
    return page[16];
  };
  EXPECT_EXIT(readForbiddenPage(), testing::ExitedWithCode(3),
              "\r\nException Code:  0{14}0b\r\nRead Address:  [0-9a-f]{13}010\r\n");
}

// Each level uses at least 1 KiB of stack. The volatile array and the addition after the call keep
// the compiler from turning the recursion into a loop, which would never run out of stack.
[[gnu::noinline]] int Descend(int levels) {
  volatile int frame[256] = {levels};
  return levels == 0 ? 0 : Descend(levels - 1) + frame[0];
}

TEST(CrashReport, IsMadeEvenWhenTheStackIsUsedUp) {
  const auto overflow = [] {
    // At 1 MiB the stack is full after about a thousand levels at most, long before the count
    // reaches 0.
    const rlimit smallStack{1 << 20, 1 << 20};
    setrlimit(RLIMIT_STACK, &smallStack);
    Install_Crash_Filter([](const Fault& fault) {
      Write_Fully(STDERR_FILENO, BuildCrashReport(&fault));
      // Code 3 shows that the fault was recognised as an overflow. The handler can run at all only
      // on a stack other than the one used up.
      _exit(fault.IsStackOverflow() ? 3 : 4);
    });
    Descend(INT_MAX);
  };
  // The stack is far deeper than this, so exactly 50 entries means that the list is cut there.
  EXPECT_EXIT(overflow(), testing::ExitedWithCode(3), "Call Stack:(\r\n  \\+[0-9A-F]{16}){50}$");
}

TEST(CrashReport, WithoutAFaultOrADumper) {
  const std::string report(BuildCrashReport(nullptr));
  EXPECT_THAT(report,
              HasSubstr("\r\nProcess:  " + Executable_Path().string() + "\r\nCall Stack:\r\n  +"));

  // With no program to be found on the PATH, the dumper cannot start, and the diagnostics tell of
  // two failed attempts.
  test::Set_Variable("PATH", "/nowhere");
  const DumpResult none = WriteMiniDump();
  EXPECT_EQ(none.name, "");
  EXPECT_EQ(none.diagnostics,
            "MiniDumpWriteDump -FAILED (LastError:2)\n"
            "MiniDumpWriteDump -FAILED (LastError:2)\nNo such file or directory");
  // The PATH still leads nowhere, yet the message is about the folder, so the folder is checked
  // before a dumper is tried.
  EXPECT_EQ(WriteMiniDump("missing/x.dmp").diagnostics,
            "No dump was written: its folder cannot be written (No such file or directory).\n");
}

// The reason goes to the user whole in the program's language, the system's own words included.
TEST(CrashReport, SaysInSpanishWhyAFolderCannotBeWritten) {
  Set_Language(Language::Spanish);
  const DumpResult none = WriteMiniDump("missing/x.dmp");
  // The language is shared by the whole process, so it goes back before the check.
  Set_Language(Language::English);
  EXPECT_EQ(none.diagnostics,
            "No se ha escrito ning\xFAn volcado: no se puede escribir en su carpeta (no existe el "
            "archivo o la carpeta).\n");
}

}  // namespace
}  // namespace kiv
