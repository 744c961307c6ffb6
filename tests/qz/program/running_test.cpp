// The loader inside the real executable.
#include "loading.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The installation stays in place until the started program has finished, and the module lies
// beside the program file in the directory named after the program.
test::RunResult Run_Hand_Written(const std::string& programFile, const std::string& module) {
  test::Installation installation;
  test::Write_File(installation / "hola/hola.qzo", programFile);
  test::Write_File(installation / "hola/d0012.fed", module);
  return installation.Start("hola")->Finish();
}

TEST(HandWritten, Runs) {
  const auto result = Run_Hand_Written(Hand_Written("hola.qzo"), Hand_Written("d0012.fed"));
  EXPECT_THAT(result.printed, ElementsAre("hola"));
  EXPECT_EQ(result.exitCode, 0);
}

TEST(HandWritten, DamagedCopiesEndInTheirErrors) {
  const std::string program = Hand_Written("hola.qzo");
  const std::string module = Hand_Written("d0012.fed");
  // Each cut gets further through loading than the one before: 50 bytes fail in the header, losing
  // the last 40 bytes fails in the variable table, a module of 100 bytes cannot be opened, and a
  // module short by one byte opens but fails when its procedure is read.
  const std::tuple<std::string, std::string, const char*> cases[] = {
      {program.substr(0, 50), module, "header could not be read"},
      {program.substr(0, program.size() - 40), module, "table of variables could not be read"},
      {program, module.substr(0, 100), "d0012.fed could not be opened"},
      {program, module.substr(0, module.size() - 1), "procedure could not be read"},
  };
  for (const auto& [programFile, moduleFile, error] : cases) {
    const auto result = Run_Hand_Written(programFile, moduleFile);
    EXPECT_THAT(result.loggedErrors, Contains(HasSubstr(error)));
    EXPECT_THAT(result.printed, IsEmpty()) << error;
    // By Unix shell convention a status of 128 or more stands for death by a signal, so the
    // program has to end by itself.
    EXPECT_LT(result.exitCode, 128) << error;
  }
}

}  // namespace
}  // namespace kiv::builder
