// A keyed file that is made where its folder's new names cannot reach the disk, as when the sync of
// the folder fails, may be gone after a power cut with what was written to it: its making is told
// failed, as a failed write is.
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
using testing::StartsWith;

TEST(MadePair, AKeyedFileWhoseFolderCannotBeSyncedIsNotToldMade) {
  test::Installation installation;
  ProgramBuilder program;
  const FileHandle file =
      program.KeyedFile("cuentas", {Text("nombre", 10)}, Key("nombre").Duplicates());
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  const Expr opened = program.Variable(Int32("abierto"));
  program.Start([&](Code& code) {
    code.Set(opened, 1);
    code.Open(file, [&] {
      code.Set(opened, 0);
      code.Print(Join({"apertura: ", last}));
    });
    code.If(opened == 1, [&] {
      code.Write(file, {"A"});
      code.Close(file);
      code.Print("hecho");
    });
  });
  const test::RunResult result = installation.Run(
      program,
      {.environment = test::Unsyncable_Folders(installation.Directory().filename().string())});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(result.printed, ElementsAre(AllOf(StartsWith("apertura: "), HasSubstr("(534)"),
                                                HasSubstr("[cuentas, 902]"))))
      << result.log;
  EXPECT_THAT(result.log, HasSubstr("cuentas.dat: its folder could not be synced once the file had "
                                    "its name (system error 1117)"));

  // Where the folder reaches the disk again, the file is there to be used.
  const test::RunResult again = installation.Run(program);
  EXPECT_THAT(again.printed, ElementsAre("hecho")) << again.log;
}

}  // namespace
}  // namespace kiv::builder
