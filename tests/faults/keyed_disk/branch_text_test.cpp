// A statement that takes its failure in a branch gives the branch the text of that failure, also
// when other lines wait in the recent ones, as a rebuild's do.
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

FileHandle Declare_Accounts(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Text("nombre", 10)}, Key("nombre"));
}

TEST(BranchText, IsTheFailureOfTheStatementThatTookTheBranch) {
  test::Installation installation;
  ProgramBuilder creator("creador");
  const FileHandle made = Declare_Accounts(creator);
  creator.Start([&](Code& code) {
    code.Open(made);
    code.Write(made, {"A"});
    code.Close(made);
  });
  ASSERT_EQ(installation.Run(creator).exitCode, 0);
  // The open puts the index back, and says so.
  fs::remove(installation / "cuentas.idx");

  ProgramBuilder program;
  const FileHandle file = Declare_Accounts(program);
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  program.Start([&](Code& code) {
    code.Open(file);
    code.Write(file, {"A"}, [&] { code.Print(Join({"write: ", last})); });
    code.Close(file);
  });
  const test::RunResult result = installation.Run(program);
  // The rebuild's lines come first, or the branch's text would be the failure anyway.
  ASSERT_THAT(result.log, HasSubstr("Rebuilding the file cuentas")) << result.log;
  EXPECT_THAT(result.printed, ElementsAre(HasSubstr("[cuentas, 2]"))) << result.log;
}

}  // namespace
}  // namespace kiv::builder
