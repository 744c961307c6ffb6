// A keyed file's failure that a statement's branch takes is not raised, and writes nothing to the
// log; TEXTO_ULTIMO_ERROR still gives its text, which names the file and the engine's cause.
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(FailureTexts, ABranchTakenByAKeyedFailureLeavesItsCause) {
  test::Installation installation;
  ProgramBuilder program;
  const FileHandle file = program.KeyedFile("nombres", {Text("nombre", 10)}, Key("nombre"));
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  const auto report = [&](Code& code, const char* what) { code.Print(Join({what, ": ", last})); };
  program.Start([&](Code& code) {
    code.Open(file);
    code.Write(file, {"ana"});
    code.Write(file, {"beto"});
    code.Write(file, {"ana"}, [&] { report(code, "add"); });
    code.Read(file, file.Key().Equal({"beto"}));
    code.Set(file["nombre"], "ana");
    code.Rewrite(file, {}, [&] { report(code, "rewrite"); });
    // A record that is not there is what a branch is for, and no failure.
    code.Read(file, file.Key().Equal({"nadie"}), [&] { report(code, "missing"); });
    code.Print(Join({"after: ", last}));
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(
      result.printed,
      ElementsAre(
          AllOf(HasSubstr("add: "), HasSubstr("The record could not be written [nombres, 2]")),
          AllOf(HasSubstr("rewrite: "), HasSubstr("The record could not be written [nombres, 2]")),
          "missing:", "after:"))
      << result.log;
  EXPECT_THAT(result.loggedErrors, testing::IsEmpty());
}

// A memory file's duplicate names no cause of its storage: like a record that is not there, it is
// what the branch is for, and leaves nothing in front of the messages that the program is to read.
TEST(FailureTexts, AMemoryFilesDuplicateLeavesNoText) {
  test::Installation installation;
  ProgramBuilder program;
  const FileHandle file = program.MemoryFile("tabla", {Text("nombre", 10)}, Key("nombre"));
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  program.Start([&](Code& code) {
    code.Open(file);
    code.Write(file, {"ana"});
    code.Write(file, {"ana"}, [&] { code.Print(Join({"duplicate: ", last})); });
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(result.printed, ElementsAre("duplicate:")) << result.log;
}

// A sequential file that the disk has no room to make: both the open that would make it and
// CREAR say why.
TEST(FailureTexts, ASequentialFileThatCannotBeMadeNamesItsCause) {
  test::Installation installation;
  ProgramBuilder program;
  const FileHandle file = program.SequentialFile("lista", {Text("linea", 20)});
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  program.Start([&](Code& code) {
    code.Open(file, [&] { code.Print(Join({"open: ", last})); });
    Create_File(code, file, [&] { code.Print(Join({"create: ", last})); });
  });
  const test::RunResult result =
      installation.Run(program, {.environment = test::Uncreatable_Files("lista")});
  EXPECT_EQ(result.exitCode, 0) << result.log;
  EXPECT_THAT(
      result.printed,
      ElementsAre(AllOf(HasSubstr("open: "), HasSubstr("(508) "), HasSubstr("[lista, 112]")),
                  AllOf(HasSubstr("create: "), HasSubstr("(508) "), HasSubstr("[lista, 112]"))))
      << result.log;
}

// The disk stops keeping what is written to one file: the commit before a pause fails, between
// statements, while another file is the one that the program used last.
TEST(FailureTexts, ACommitThatFailsBetweenStatementsNamesItsFileAndCause) {
  test::Installation installation;
  const auto declare = [](ProgramBuilder& program) {
    return std::pair(program.KeyedFile("libro", {Text("nombre", 10)}, Key("nombre")),
                     program.KeyedFile("otro", {Text("nombre", 10)}, Key("nombre")));
  };
  ProgramBuilder creator;
  const auto [made, otherMade] = declare(creator);
  creator.Start([&](Code& code) {
    code.Open(made);
    code.Open(otherMade);
  });
  ASSERT_EQ(installation.Run(creator).exitCode, 0);

  ProgramBuilder program;
  const auto [file, other] = declare(program);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Open(other);
    code.Write(file, {"uno"});
    code.Read(other, First(), [] {});
    code.Pause(0.001);
  });
  const test::RunResult result =
      installation.Run(program, {.environment = test::Unsyncable_Files("libro.dat")});
  EXPECT_NE(result.exitCode, 0);
  EXPECT_THAT(result.log, HasSubstr("Reading or writing failed [libro, 903]")) << result.log;
  EXPECT_THAT(result.log,
              HasSubstr("Keyed file libro.dat: the last 1 writes, told done, are lost"));
}

// The same disk: the close commits what the program wrote, and cannot. A close with a branch is
// how a program asks for the cause, which must be there for it.
TEST(FailureTexts, ACloseThatLosesWritesNamesTheirCause) {
  test::Installation installation;
  ProgramBuilder creator;
  const FileHandle made = creator.KeyedFile("libro", {Text("nombre", 10)}, Key("nombre"));
  creator.Start([&](Code& code) { code.Open(made); });
  ASSERT_EQ(installation.Run(creator).exitCode, 0);

  ProgramBuilder program;
  const FileHandle file = program.KeyedFile("libro", {Text("nombre", 10)}, Key("nombre"));
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  program.Start([&](Code& code) {
    code.Open(file);
    code.Write(file, {"uno"});
    code.Close(file, [&] { code.Print(Join({"close: ", last})); });
  });
  const test::RunResult result =
      installation.Run(program, {.environment = test::Unsyncable_Files("libro.dat")});
  EXPECT_THAT(result.printed,
              ElementsAre(AllOf(HasSubstr("close: "),
                                HasSubstr("The file could not be closed [libro, 903]"))))
      << result.log;
}

}  // namespace
}  // namespace kiv::builder
