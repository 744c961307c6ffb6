// Archives unpacked into a folder that other users may write: what a member takes from the
// archive, its time and its execute bits, goes to the member's own file, never by its name, at
// which another user of the folder may have put a link to a file of this user's meanwhile.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include "faults/archives/unpacker.h"
#include "net/transfer/agent_fixture.h"
#include "support/failing_files/failing_files.h"
#include "support/low_disk/low_disk.h"

namespace kiv::builder {
namespace {

constexpr time_t kMemberTime = 978'307'200;  // 2001-01-01, as the archive holds it

bool Stopped(test::RunningProgram& program) {
  siginfo_t info{};
  if (waitid(P_PID, program.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) return false;
  return info.si_code == CLD_STOPPED;
}

// The program unpacks a ZIP archive into its folder, the installation, and stops as soon as the
// member has taken its place. Another user of the folder then puts a link to a file of this user's
// in the member's place, and the program goes on.
TEST(SharedArchives, AnUnpackedMemberTakesItsTimeAndModesThroughNoLinkAtItsName) {
  test::Installation installation;
  const fs::path packing = installation / "empaque";
  test::Write_File(packing / "libro.txt", "lo desempacado");
  const test::Outcome zipped =
      test::Run_Command({.program = "sh",
                         .arguments = {"-c",
                                       "chmod 755 libro.txt && touch -d @978307200 libro.txt && "
                                       "zip -q ../paquete.zip libro.txt"},
                         .directory = packing});
  ASSERT_EQ(zipped.exitCode, 0) << zipped.errors;
  const fs::path own = installation / "mio.txt";
  test::Write_File(own, "lo que el usuario guarda");
  ASSERT_EQ(chmod(own.c_str(), 0600), 0);

  ProgramBuilder program;
  Build_Unpacker(program, "paquete", true);
  auto running = installation.Start(
      program, {.environment = test::With_Roomy_Disk(test::Stopped_After_Rename("libro.txt"))});
  ASSERT_TRUE(Stopped(*running)) << running->Log();
  const fs::path member = installation / "libro.txt";
  fs::rename(member, installation / "desempacado.txt");
  fs::create_symlink(own, member);
  kill(running->Handle().Id(), SIGCONT);
  const test::RunResult result = running->Finish();
  EXPECT_THAT(result.printed, testing::ElementsAre("bien")) << result.log;

  struct stat status {};
  ASSERT_EQ(stat(own.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & ALLPERMS, 0600u) << std::oct << status.st_mode;
  EXPECT_NE(status.st_mtim.tv_sec, kMemberTime) << "the user's file took the member's time";
  ASSERT_EQ(stat((installation / "desempacado.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & S_IXUSR, S_IXUSR) << std::oct << status.st_mode;
  EXPECT_EQ(status.st_mtim.tv_sec, kMemberTime);
}

}  // namespace
}  // namespace kiv::builder
