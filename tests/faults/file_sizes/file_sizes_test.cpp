// Files whose size cannot be read, as on a disk whose fstat fails while reads and writes go on: a
// size that cannot be read is the call's error, never the size of an empty file.
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

// ESCRIBIR_ARCHIVO at 0 writes the file anew, and LEER_ARCHIVO from the end reads its last lines:
// neither takes the file for an empty one, which would add the line after the old ones, or read
// the first line for the last.
TEST(UnreadableSize, ALineFileIsNeitherWrittenAfterNorReadFromItsStart) {
  test::Installation installation;
  fs::current_path(installation.Directory());
  test::Write_File("l.txt", "uno\r\ndos\r\n");
  ProgramBuilder program;
  program.Start([&](Code& code) {
    code.Print(Builtin(Fn::LeerArchivo, {"l.txt", 0, -5}));
    code.Print(Builtin(Fn::EscribirArchivo, {"l.txt", "tres"}));
  });
  const test::RunResult failing =
      installation.Run(program, {.environment = test::Failing_Fstats("l.txt")});
  ASSERT_EQ(failing.exitCode, 0) << failing.log;
  EXPECT_THAT(failing.printed, ElementsAre("", "1117")) << failing.log;
  EXPECT_EQ(test::Read_File("l.txt"), "uno\r\ndos\r\n");

  // On a sound disk the same calls read the last line, and write the file anew.
  const test::RunResult sound = installation.Run(program);
  EXPECT_THAT(sound.printed, ElementsAre("dos", "0")) << sound.log;
  EXPECT_EQ(test::Read_File("l.txt"), "tres\r\n");
}

}  // namespace
}  // namespace kiv::builder
