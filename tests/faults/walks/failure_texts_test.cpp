// A keyed file's failure that a statement's branch takes is not raised, and writes nothing to the
// log; TEXTO_ULTIMO_ERROR still gives its text, which names the file and the engine's cause.
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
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

}  // namespace
}  // namespace kiv::builder
