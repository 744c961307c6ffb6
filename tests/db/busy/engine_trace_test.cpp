// The trace lines of the keyed engine's calls.
#include <gmock/gmock.h>

#include "holder.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// A view whose last field is stored only as long as it is.
FileHandle Variable_File(ProgramBuilder& program) {
  return program.File(StorageKind::Keyed, "notas",
                      {ViewSpec{{UnsignedDecimal("numero", 3), Text("texto", 20)}, "", "texto"}},
                      {Key("numero")});
}

TEST(KeyedEngineTrace, NamesEachStepOfAWrite) {
  ProgramBuilder program;
  const FileHandle fixed =
      program.KeyedFile("cruces", {UnsignedDecimal("numero", 3), Text("nombre", 8)}, Key("numero"));
  const FileHandle variable = Variable_File(program);
  fixed.OpenAtStart();
  variable.OpenAtStart();
  program.Start([&](Code& code) {
    // The fixed file goes through all its steps before the variable one, and the expected pattern
    // relies on that order. A rewrite and a delete each show two lines, first the one ending in
    // RRDREC and then the change itself. "otro" is longer than "uno", so the variable record also
    // changes its length.
    for (const FileHandle& file : {fixed, variable}) {
      code.Write(file, {1, "uno"});
      code.Read(file, file.Key().Equal({1}));
      code.Set(file.Field(2), "otro");
      code.Rewrite(file);
      code.Delete(file);
    }
  });
  const test::RunResult result =
      test::Run(program, {.environment = {"QZ_LOG_CTREE=1"}, .trace = "F"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.log,
              testing::ContainsRegex("Ctree ADDREC= 0.*Ctree EQLREC= 0.*Ctree NRWTREC-RRDREC= 0.*"
                                     "Ctree RWTREC= 0.*Ctree NDELREC-RRDREC= 0.*Ctree DELREC= 0.*"
                                     "Ctree ADDVREC= 0.*Ctree EQLREC= 0.*Ctree RWTVREC= 0.*"
                                     "Ctree NDELVREC-RRDREC= 0.*Ctree DELVREC= 0"));
  // Nothing else holds the files here, so no add has a failed lock to report.
  EXPECT_THAT(result.log, Not(HasSubstr("LockISAM")));
}

// Without QZ_LOG_CTREE only the lock of a variable add is traced; a busy file is waited out.
TEST(KeyedEngineTrace, AVariableAddThatCannotLockSaysSoEvenWithoutTheEngineTrace) {
  test::Installation installation;
  ProgramBuilder program;
  const FileHandle notes = Variable_File(program);
  notes.OpenAtStart();
  program.Start([&](Code& code) {
    code.Print("abierto");
    // Keeps the program between opening and writing until the test has the file held. Without this
    // wait the add could finish first, and no lock line would appear.
    code.While(Builtin(Fn::ExisteArchivo, {"seguir"}) == 0, [] {});
    code.Write(notes, {1, "uno"});
    code.Read(notes, notes.Key().Equal({1}));
    code.Print(notes["texto"]);
  });
  const auto running = installation.Start(program, {.environment = {"QZ_LOG_CTREE"}, .trace = "F"});
  ASSERT_TRUE(running->WaitForPrinted("abierto"));
  test::Holder holder(installation / "notas.dat", test::Holder::Blocks::Writes);
  test::Write_File(installation / "seguir", "");
  // Kept in a variable and checked after the release: a failed assertion here would leave the test
  // with the file still held and the program waiting for it.
  const bool lockTraced = test::Wait_Until([&] {
    return running->Log().find("Ctree NADDVREC-LockISAM(ENABLE)= 42") != std::string::npos;
  });
  holder.Release();
  EXPECT_TRUE(lockTraced);
  const test::RunResult result = running->Finish();
  EXPECT_EQ(holder.Finish(), 0);
  // "uno" is read back from the file, which shows that the add went through once the holder let
  // go.
  EXPECT_THAT(result.printed, testing::ElementsAre("abierto", "uno"));
  // The lock line does not match this, since its name begins with NADDVREC after the space.
  EXPECT_THAT(result.log, Not(HasSubstr("Ctree ADDVREC=")));
}

}  // namespace
}  // namespace kiv::builder
