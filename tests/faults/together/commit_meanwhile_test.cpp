// A program whose commit failed looks at the file afterwards to tell whether its writes are there.
// Another program may commit before it looks. One commit since, with the counts of records
// unchanged, as rewrites leave them, is what this program's own commit would have made, but it is
// the other's, made once this one's had been put back: the rewrites are lost. Where the file no
// longer tells whose commit followed, the program is told that nobody knows.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

// True once the program has stopped itself; false when it ended first.
bool Stopped(test::RunningProgram& program) {
  siginfo_t info{};
  if (waitid(P_PID, program.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) return false;
  return info.si_code == CLD_STOPPED;
}

FileHandle Declare_Accounts(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Decimal("numero", 9), Text("nota", 40)}, Key("numero"));
}

struct Meanwhile {
  const char* what;
  std::vector<std::string> failure;  // of the first program's commit
  int commits;                       // of the other program's, meanwhile
  const char* told;                  // to the first program
  const char* note;                  // that the account holds at the end
};

TEST(CommitMeanwhile, TheProgramIsToldWhatBecameOfItsCommit) {
  const Meanwhile cases[] = {
      // The data file is written and synced, but the write to the journal that ends the commit
      // fails: the journal stays to put the file back for whoever reads it first.
      {"put back, and one commit since", test::Write_Failing_Once_After("cuentas.dat"), 1,
       "[cuentas, 903]", "antes y segundo"},
      {"put back, and more commits since than the file keeps of them",
       test::Write_Failing_Once_After("cuentas.dat"), 40, "[cuentas, 907]", "antes y segundo"},
      // The journal is written over, and its sync fails: the commit is there.
      {"there, and one commit since", test::Sync_Failing_Once_After("cuentas.dat"), 1,
       "[cuentas, 906]", "primero y segundo"},
  };
  for (const Meanwhile& meanwhile : cases) {
    SCOPED_TRACE(meanwhile.what);
    test::Installation installation;
    ProgramBuilder maker("creador");
    const FileHandle made = Declare_Accounts(maker);
    maker.Start([&](Code& code) {
      code.Open(made);
      code.Write(made, {1, "antes"});
      code.Close(made);
    });
    ASSERT_EQ(installation.Run(maker).exitCode, 0);

    // Rewrites the account, and stops once its commit has failed, before it looks at the file.
    ProgramBuilder rewriter("primero");
    const FileHandle file = Declare_Accounts(rewriter);
    const Expr last = Builtin(Fn::TextoUltimoError, {});
    rewriter.Start([&](Code& code) {
      code.Open(file);
      code.Read(file, file.Key().Equal({1}));
      code.Set(file["nota"], "primero");
      code.Rewrite(file);
      Flush_Files(code, [&] { code.Print(Join({"flush: ", last})); });
      code.Close(file);
    });
    const auto first = installation.Start(
        rewriter, {.environment = test::Joined(meanwhile.failure,
                                               test::Stopped_At_Read_Past_Failure("cuentas.dat"))});
    ASSERT_TRUE(Stopped(*first)) << first->Log();

    // Rewrites the account too, without changing the count of records, and commits each time.
    ProgramBuilder other("segundo");
    const FileHandle accounts = Declare_Accounts(other);
    const Expr round = other.Variable(Int32("vuelta"));
    other.Start([&](Code& code) {
      code.Open(accounts);
      code.For(round, 1, meanwhile.commits, [&] {
        code.Read(accounts, accounts.Key().Equal({1}));
        code.If(round == 1, [&] {
          code.Set(accounts["nota"], Join({accounts["nota"], " y segundo"}));
        });
        code.Rewrite(accounts);
        Flush_Files(code);
      });
      code.Close(accounts);
      code.Print("escrito");
    });
    const test::RunResult second = installation.Run(other);
    kill(first->Handle().Id(), SIGCONT);
    const test::RunResult firstResult = first->Finish();
    ASSERT_THAT(second.printed, ElementsAre("escrito")) << second.log;

    ProgramBuilder reader("lector");
    const FileHandle read = Declare_Accounts(reader);
    reader.Start([&](Code& code) {
      code.Open(read);
      code.Read(read, read.Key().Equal({1}));
      code.Print(read["nota"]);
      code.Close(read);
    });
    const test::RunResult notes = installation.Run(reader);
    EXPECT_THAT(notes.printed, ElementsAre(HasSubstr(meanwhile.note))) << notes.log;
    EXPECT_THAT(firstResult.printed,
                ElementsAre(AllOf(HasSubstr("flush: "), HasSubstr(meanwhile.told))))
        << firstResult.log;
  }
}

}  // namespace
}  // namespace kiv::builder
