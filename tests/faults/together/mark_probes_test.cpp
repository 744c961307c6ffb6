// A program that comes to a file looks at the marks of those who hold it. One that it meets while
// its holder is still making it, before the holder has locked it, must not keep the lock from that
// holder: the mark would hold none for as long as its holder holds the file, and every program
// that came to the file later, on the same disk, would take the holder for one whose locks do not
// reach it and be refused.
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

TEST(MarkProbes, AMarkMetBeforeItsHolderLocksItKeepsItsLock) {
  test::Installation installation;
  fs::current_path(installation.Directory());
  ProgramBuilder maker;
  const FileHandle made = Declare_Accounts(maker);
  maker.Start([&](Code& code) {
    code.Open(made);
    code.Close(made);
  });
  ASSERT_EQ(installation.Run(maker).exitCode, 0);

  // Stops once its mark is made, before it locks it; and later while it holds the file.
  ProgramBuilder holder("primero");
  const FileHandle held = Declare_Accounts(holder);
  const FileHandle other = holder.KeyedFile("otro", {Decimal("numero", 9)}, Key("numero"));
  holder.Start([&](Code& code) {
    code.Open(held);
    code.Write(held, {1, "primero"});
    Flush_Files(code);
    code.Open(other);
    code.Print("abierto");
  });
  const auto first = installation.Start(
      holder, {.environment = test::Joined(test::Stopped_At_Lock("cuentas.dat.held-"),
                                           test::Stopped_At_Open("otro.dat"))});
  ASSERT_TRUE(Stopped(*first)) << first->Log();

  // Comes to the file meanwhile, and stops while it holds any lock for reading that it takes on
  // the holder's mark.
  ProgramBuilder looker("segundo");
  const FileHandle looked = Declare_Accounts(looker);
  looker.Start([&](Code& code) {
    code.Open(looked);
    code.Close(looked);
    code.Print("visto");
  });
  const auto second = installation.Start(
      looker, {.environment = test::Stopped_After_Shared_Lock("cuentas.dat.held-")});
  const bool secondStopped = Stopped(*second);
  kill(first->Handle().Id(), SIGCONT);
  const bool firstHolds = Stopped(*first);
  if (secondStopped) kill(second->Handle().Id(), SIGCONT);
  const test::RunResult secondResult = second->Finish();
  ASSERT_TRUE(firstHolds) << first->Log();

  ProgramBuilder writer("tercero");
  const FileHandle accounts = Declare_Accounts(writer);
  writer.Start([&](Code& code) {
    code.Open(accounts);
    code.Write(accounts, {2, "tercero"});
    Flush_Files(code);
    code.Print("escrito");
    code.Close(accounts);
  });
  const test::RunResult third = installation.Run(writer);
  kill(first->Handle().Id(), SIGCONT);
  const test::RunResult firstResult = first->Finish();

  EXPECT_THAT(secondResult.printed, Contains("visto")) << secondResult.log;
  EXPECT_THAT(third.printed, Contains("escrito")) << third.log;
  EXPECT_THAT(third.log, Not(HasSubstr("does not carry locks between them")));
  EXPECT_THAT(firstResult.printed, Contains("abierto")) << firstResult.log;
}

}  // namespace
}  // namespace kiv::builder
