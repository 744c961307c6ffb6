#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/programs/run.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;
using testing::Not;

// A user library named by an alias is the alias's path as a ".dll", whatever extension the path
// has; the log names the library that was looked for, as a Linux path.
TEST(UserLibrary, AnAliasedLibraryThatIsNotThereIsNamedAsALibrary) {
  test::Installation installation;
  test::Write_File(installation / "alias.txt", "fotos imagenes.res\n");
  ProgramBuilder program;
  program.Start([&](Code& code) {
    Load_Path_Aliases(code, "alias.txt");
    code.Print(Builtin(Fn::AsignarVariable, {"QZLIB", "fotos"}));
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_THAT(result.printed, testing::ElementsAre("0"));
  EXPECT_THAT(result.log, HasSubstr("/bin/imagenes.dll\" could not be loaded"));
  EXPECT_THAT(result.log, Not(HasSubstr("imagenes.res")));
}

}  // namespace
}  // namespace kiv::builder
