// A commit whose sync fails has either reached the file or been rolled back, and the program is
// told which: a program that writes again what it was told was lost, as it should, must not find
// it twice, and one told that its writes are there must find them, now and in the next program.
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

FileHandle Declare_Accounts(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Text("nombre", 10)}, Key("nombre").Duplicates());
}

std::vector<std::string> Accounts_In(test::Installation& installation) {
  ProgramBuilder reader("lector");
  const FileHandle file = Declare_Accounts(reader);
  reader.Start([&](Code& code) {
    code.Open(file);
    code.ForEachRecord(file, [&] { code.Print(file["nombre"]); });
    code.Close(file);
  });
  return installation.Run(reader).printed;
}

struct FailedSync {
  const char* what;
  std::vector<std::string> settings;
  bool reachesTheFile;
};

TEST(FailedCommit, TheProgramIsToldWhatTheFileHolds) {
  const FailedSync cases[] = {
      // The data file is written and synced; the sync of the journal that ends the commit fails.
      {"the last sync", test::Sync_Failing_Once_After("cuentas.dat"), true},
      // The data file's own sync fails: the journal puts it back.
      {"the data file's sync", test::Sync_Failing_Once("cuentas.dat"), false},
  };
  for (const FailedSync& failed : cases) {
    SCOPED_TRACE(failed.what);
    test::Installation installation;
    ProgramBuilder creator("creador");
    const FileHandle made = Declare_Accounts(creator);
    creator.Start([&](Code& code) { code.Open(made); });
    ASSERT_EQ(installation.Run(creator).exitCode, 0);

    // Writes three records and flushes; told they were lost, it writes them again, as it should.
    ProgramBuilder writer("escritor");
    const FileHandle file = Declare_Accounts(writer);
    const Expr last = Builtin(Fn::TextoUltimoError, {});
    const Expr text = writer.Variable(Text("texto", 200));
    const auto writeAll = [&](Code& code) {
      for (const char* name : {"A", "B", "C"}) code.Write(file, {name});
    };
    writer.Start([&](Code& code) {
      code.Open(file);
      writeAll(code);
      Flush_Files(code, [&] {
        code.Set(text, last);
        code.Print(Join({"flush: ", text}));
        code.If(Builtin(Fn::Posicion, {text, "903]"}) > 0, [&] {
          writeAll(code);
          Flush_Files(code);
        });
      });
      code.Close(file);
    });
    const test::RunResult result = installation.Run(writer, {.environment = failed.settings});
    ASSERT_EQ(result.exitCode, 0) << result.log;

    EXPECT_THAT(Accounts_In(installation), ElementsAre("A", "B", "C")) << result.log;
    if (failed.reachesTheFile) {
      EXPECT_THAT(result.printed,
                  ElementsAre(AllOf(HasSubstr("flush: "), HasSubstr("[cuentas, 906]"))))
          << result.log;
      EXPECT_THAT(result.log,
                  HasSubstr("Keyed file cuentas.dat: the last 3 writes reached the file"));
      EXPECT_THAT(result.log, Not(HasSubstr("are lost")));
    } else {
      EXPECT_THAT(result.printed,
                  ElementsAre(AllOf(HasSubstr("flush: "), HasSubstr("[cuentas, 903]"))))
          << result.log;
      EXPECT_THAT(result.log,
                  HasSubstr("Keyed file cuentas.dat: the last 3 writes, told done, are lost"));
    }
  }
}

}  // namespace
}  // namespace kiv::builder
