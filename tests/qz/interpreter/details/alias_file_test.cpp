// REDIRECCIONAR of a name that no file has fails, also of an empty name.
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

TEST(AliasFile, ANameThatOpensNoFileTakesTheBranch) {
  test::Installation installation;
  test::Write_File(installation / "alias.txt", "historia antiguas\n");
  ProgramBuilder program;
  const Expr name = program.Variable(Text("nombre", 20));
  program.Start([&](Code& code) {
    for (const char* file : {"alias.txt", "ninguno.txt", ""}) {
      code.Set(name, file);
      Load_Path_Aliases(code, name, [&] { code.Print(Join({"refused: '", name, "'"})); });
    }
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_THAT(result.printed, ElementsAre("refused: 'ninguno.txt'", "refused: ''")) << result.log;
}

}  // namespace
}  // namespace kiv::builder
