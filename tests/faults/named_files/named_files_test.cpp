// Another user who may write the data folder leaves a named pipe, or a link to a device, at the
// name of a file that a program reads by its name, or at a persistent memory file's image. The
// read fails at once, as for a file that cannot be read, and stops no program.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <csignal>

#include "builder/builtins.h"
#include "faults/balances.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class NamedFiles : public testing::Test {
 protected:
  void SetUp() override { fs::current_path(installation.Directory()); }

  test::Installation installation;
};

TEST_F(NamedFiles, ANamedPipeAtTheNameOfAFileThatIsReadStopsNoProgram) {
  ASSERT_EQ(mkfifo("tubo", 0666), 0);
  ProgramBuilder program;
  const Expr text = program.Variable(Text("texto", 5));
  const Expr count = program.Variable(UInt32("cuantos"));
  program.Start([&](Code& code) {
    code.Print(Builtin(Fn::LeerArchivo, {"tubo"}));
    code.Print(Builtin(Fn::LeerArchivo, {"tubo", 1}));
    code.Print(Builtin(Fn::LeerDatos, {"tubo", text, count}));
    code.Print(Builtin(Fn::LeerDatosDirecto, {"tubo", text, 3}));
    code.Print("hecho");
  });
  const test::RunResult result = installation.Start(program)->Finish(std::chrono::seconds(20));

  ASSERT_NE(result.exitCode, SIGKILL + 128) << "the pipe stopped the program";
  EXPECT_THAT(result.printed, ElementsAre("", "\x04", "0", "0", "hecho")) << result.log;
  struct stat status {};
  EXPECT_TRUE(lstat("tubo", &status) == 0 && S_ISFIFO(status.st_mode));
}

// A device that never ends would be read for ever; the file starts empty, says why, and its
// close leaves the link where it is.
TEST_F(NamedFiles, ADeviceAtAPersistentImagesNameIsNotReadForEver) {
  fs::create_directory("persistentes_s");
  fs::create_symlink("/dev/zero", "persistentes_s/saldos");
  BalancesProgram balances("saldos");
  const Expr count = balances.program.Variable(Int32("cuenta_registros"));
  balances.program.Start([&](Code& code) {
    code.Open(balances.file);
    code.ForEachRecord(balances.file, [&] { code.Increment(count); });
    code.Print(count);
    code.Close(balances.file);
  });
  const test::RunResult result =
      installation.Start(balances.program)->Finish(std::chrono::seconds(20));

  ASSERT_NE(result.exitCode, SIGKILL + 128) << "the device stopped the program";
  EXPECT_THAT(result.printed, ElementsAre("0")) << result.log;
  EXPECT_THAT(result.log, HasSubstr("is not a file of its own: a device")) << result.log;
  EXPECT_EQ(fs::read_symlink("persistentes_s/saldos"), "/dev/zero");
}

}  // namespace
}  // namespace kiv::builder
