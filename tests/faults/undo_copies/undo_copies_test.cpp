// An update copies what a rename cannot take: the file that it replaces, kept aside, and put back
// from another mount than the installation's kept files, and its own files over the ones they
// replace. What another user of the installation puts at a name meanwhile, a link to a file that
// is none of the installation's, is replaced, never written through, and a named pipe in a file's
// place is refused, never waited on.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <cerrno>
#include <cstring>

#include "faults/launcher/installed_trees.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"
#include "support/scratch.h"

namespace kiv::runkiv {
namespace {

using test::OwnMount;
using test::Read_File;
using test::Write_File;

class UpdateCopies : public testing::Test {
 protected:
  void SetUp() override {
    Write_File(base / "objetos/kiv", Program_Text("v1"));
    fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
    Write_File(base / "objetos/cur.ver", "one\r\n");
    Write_File(base / "objetos/mesa/a.fed", "old a");
    Write_File(update / "objetos/kiv", Program_Text("v2"));
    Write_File(update / "objetos/cur.ver", "two\r\n");
    Write_File(update / "objetos/mesa/a.fed", "new a");
    Write_File(update / "do.copy", "ACTUALIZA");
    // A folder where the update has a file: every attempt is put back.
    fs::create_directories(base / "objetos/zz.fed/inside");
    Write_File(update / "objetos/zz.fed", "new zz");
  }

  Command Launcher() const {
    return {.program = test::System_Directory() / "runkiv",
            .arguments = {"Mesa", "DDIR=" + (base / "objetos").native()}};
  }

  // The kept files and the folder of mesa/a.fed are on two mounts, as the putting back must copy.
  void Expect_Apart(const fs::path& mounted) const {
    const fs::path probe = base / "versions/probe";
    Write_File(probe, "");
    EXPECT_NE(rename(probe.c_str(), (mounted / "probe").c_str()), 0);
    ASSERT_EQ(errno, EXDEV) << std::strerror(errno);
    fs::remove(probe);
  }

  const fs::path base = fs::current_path() / "My App";
  const fs::path update = base / "versions/one/mesa";
};

// A link of the installation's that the update replaces by a file is kept as a link, and goes back
// as one, leading where it led, when the update is put back.
TEST_F(UpdateCopies, ALinkThatTheUpdateReplacesGoesBackAsALink) {
  fs::create_symlink("a.fed", base / "objetos/mesa/enlace");
  Write_File(update / "objetos/mesa/enlace", "new enlace");
  const OwnMount mesa(base / "objetos/mesa", OwnMount::Writable);
  Expect_Apart(base / "objetos/mesa");

  test::Run_Command(Launcher());
  EXPECT_EQ(fs::read_symlink(base / "objetos/mesa/enlace"), "a.fed");
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "old a");
  EXPECT_EQ(Read_File(update / "objetos/mesa/enlace"), "new enlace");
  EXPECT_FALSE(fs::exists(base / "versions/undo"));
}

// Killed once it has kept mesa/a.fed and written its new version beside it, before the new version
// took its place; another user then puts a link at its name to a file of root's. The next start
// puts the kept file back over the link, and the file that the link leads to keeps its bytes.
TEST_F(UpdateCopies, ALinkPutAtAKeptFilesNameIsReplacedNotWrittenThrough) {
  const OwnMount mesa(base / "objetos/mesa", OwnMount::Writable);
  Expect_Apart(base / "objetos/mesa");
  const fs::path victim = fs::current_path() / "victim";
  Write_File(victim, "root's own");
  {
    Command killed = Launcher();
    killed.environment = test::Killed_After_Sync("objetos/mesa/.kiv-");
    test::Run_Command(killed);
  }
  ASSERT_TRUE(fs::exists(base / "versions/undo/journal"));
  ASSERT_EQ(Read_File(base / "objetos/mesa/a.fed"), "old a");
  ASSERT_TRUE(fs::exists(update / "objetos/mesa/a.fed"));
  fs::remove(base / "objetos/mesa/a.fed");
  fs::create_symlink(victim, base / "objetos/mesa/a.fed");

  test::Run_Command(Launcher());
  EXPECT_EQ(Read_File(victim), "root's own");
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(base / "objetos/mesa/a.fed")));
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "old a");
  EXPECT_EQ(Read_File(update / "objetos/mesa/a.fed"), "new a");
  EXPECT_FALSE(fs::exists(base / "versions/undo"));
}

// The launcher is held up just before it copies mesa/a.fed aside, and another user swaps the file
// for a named pipe that nobody writes: the copy refuses it, the update is put back and the launcher
// goes on, where a copy that opened the pipe by name would wait for ever.
TEST_F(UpdateCopies, ANamedPipeInAKeptFilesPlaceIsRefusedNotWaitedOn) {
  using namespace std::chrono_literals;
  const OwnMount mesa(base / "objetos/mesa", OwnMount::Writable);
  Expect_Apart(base / "objetos/mesa");
  Command held = Launcher();
  held.environment = test::Stopped_At_Open("My App/objetos/mesa/a.fed");
  test::Child launcher(held);
  siginfo_t stop{};
  ASSERT_EQ(waitid(P_PID, launcher.Handle().Id(), &stop, WSTOPPED | WEXITED | WNOWAIT), 0);
  ASSERT_EQ(stop.si_code, CLD_STOPPED) << launcher.Errors();
  ASSERT_TRUE(fs::exists(base / "versions/undo/journal"));
  fs::remove(base / "objetos/mesa/a.fed");
  ASSERT_EQ(mkfifo((base / "objetos/mesa/a.fed").c_str(), 0666), 0);
  kill(launcher.Handle().Id(), SIGCONT);

  EXPECT_TRUE(test::Wait_Until([&] { return !launcher.Handle().IsRunning(); }, 30s))
      << "the launcher waits on the pipe";
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(base / "objetos/mesa/a.fed")));
  EXPECT_EQ(Read_File(update / "objetos/mesa/a.fed"), "new a");
  EXPECT_EQ(Read_File(base / "objetos/cur.ver"), "one\r\n");
  EXPECT_FALSE(fs::exists(base / "versions/undo"));
}

// The same for the update's own file, which replaces mesa/a.fed by a copy: held up just before it
// opens it, and swapped for a pipe meanwhile, it is refused and the update is put back.
TEST_F(UpdateCopies, ANamedPipeInAnUpdatesFilePlaceIsRefusedNotWaitedOn) {
  using namespace std::chrono_literals;
  const fs::path delivered = update / "objetos/mesa/a.fed";
  Command held = Launcher();
  held.environment = test::Stopped_At_Open(delivered.native());
  test::Child launcher(held);
  siginfo_t stop{};
  ASSERT_EQ(waitid(P_PID, launcher.Handle().Id(), &stop, WSTOPPED | WEXITED | WNOWAIT), 0);
  ASSERT_EQ(stop.si_code, CLD_STOPPED) << launcher.Errors();
  ASSERT_TRUE(fs::exists(base / "versions/undo/journal"));
  fs::remove(delivered);
  ASSERT_EQ(mkfifo(delivered.c_str(), 0666), 0);
  kill(launcher.Handle().Id(), SIGCONT);

  EXPECT_TRUE(test::Wait_Until([&] { return !launcher.Handle().IsRunning(); }, 30s))
      << "the launcher waits on the pipe";
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "old a");
  EXPECT_EQ(Read_File(base / "objetos/cur.ver"), "one\r\n");
  EXPECT_FALSE(fs::exists(base / "versions/undo"));
}

}  // namespace
}  // namespace kiv::runkiv
