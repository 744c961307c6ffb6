// A share that keeps the locks of a process rather than of an open file, as a lock-forwarding share
// may: any close of any descriptor of a file lets go every lock the process held on it, and two
// opens of one file by one process never keep each other out. Locks keep nobody out there, so a
// program that comes to a file that another holds is refused; the holder itself, holding the file
// once or twice, goes on.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// True once the program has stopped itself; false when it ended first.
bool Stopped(test::RunningProgram& program) {
  siginfo_t info{};
  if (waitid(P_PID, program.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) return false;
  return info.si_code == CLD_STOPPED;
}

FileHandle Declare_Accounts(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Decimal("numero", 9), Text("nota", 40)}, Key("numero"));
}

// Holds the keyed file, once or through two of its declared files, and stops before it opens the
// next one; the other program then comes to write to the file.
void Expect_Held_File_Shared(bool twice) {
  test::Installation installation;
  fs::current_path(installation.Directory());
  const std::vector<std::string> share = test::Process_Locks(".held-");

  ProgramBuilder holder("primero");
  const FileHandle held = Declare_Accounts(holder);
  const FileHandle again =
      holder.KeyedFile("otra", {Decimal("numero", 9), Text("nota", 40)}, Key("numero"));
  const FileHandle other = holder.KeyedFile("otro", {Decimal("numero", 9)}, Key("numero"));
  holder.Start([&](Code& code) {
    code.Open(held);
    code.Write(held, {1, "primero"});
    Flush_Files(code);
    if (twice) {
      Associate(code, again, "cuentas");
      code.Open(again);
      Flush_Files(code);
    }
    code.Open(other);
    code.Print("abierto");
  });
  const auto first = installation.Start(
      holder, {.environment = test::Joined(share, test::Stopped_At_Open("otro.dat"))});
  ASSERT_TRUE(Stopped(*first)) << first->Log();

  ProgramBuilder writer("segundo");
  const FileHandle accounts = Declare_Accounts(writer);
  writer.Start([&](Code& code) {
    code.Open(accounts);
    code.Write(accounts, {2, "segundo"});
    Flush_Files(code);
    code.Print("escrito");
    code.Close(accounts);
  });
  const test::RunResult second = installation.Run(writer, {.environment = share});
  kill(first->Handle().Id(), SIGCONT);
  const test::RunResult firstResult = first->Finish();

  EXPECT_THAT(second.printed, Not(Contains("escrito")));
  EXPECT_THAT(second.log, HasSubstr("does not carry locks between them"));
  EXPECT_THAT(second.loggedErrors, Contains(HasSubstr("cuentas, 905]")));
  EXPECT_THAT(firstResult.printed, Contains("abierto")) << firstResult.log;
  EXPECT_THAT(firstResult.log, Not(HasSubstr("does not carry locks between them")));
}

TEST(ProcessLocks, AFileHeldByAProgramIsRefusedToAnother) { Expect_Held_File_Shared(false); }

TEST(ProcessLocks, AFileHeldTwiceByOneProgramIsStillRefusedToAnother) {
  Expect_Held_File_Shared(true);
}

}  // namespace
}  // namespace kiv::builder
