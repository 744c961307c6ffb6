// What processes that were killed leave behind is swept at the next start, and only that.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <set>
#include <vector>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "faults/sorted_group.h"
#include "platform/file.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

// Sorts a few records through a group, which keeps them in a work folder, and waits.
class Leftovers : public testing::Test {
 protected:
  Leftovers() {
    Hold_A_Sorted_Group(holding);
    starting.Start([](Code& code) { code.Print("hola"); });
  }

  // The process, and the work folder that it made.
  std::pair<std::unique_ptr<test::RunningProgram>, fs::path> StartHolding() {
    const std::set<fs::path> before = Group_Work_Folders();
    auto running = installation.Start(holding);
    EXPECT_TRUE(running->WaitForPrinted("listo")) << running->Log();
    std::vector<fs::path> made;
    std::ranges::set_difference(Group_Work_Folders(), before, std::back_inserter(made));
    EXPECT_EQ(made.size(), 1U);
    return {std::move(running), made.empty() ? fs::path() : made.front()};
  }

  fs::path Replacement(pid_t owner, int serial) const {
    return installation / "persistentes_s" / fmt::format(".kiv-{}-{}.tmp", owner, serial);
  }

  test::Installation installation;
  ProgramBuilder holding{"ocupar"};
  ProgramBuilder starting{"iniciar"};
};

TEST_F(Leftovers, OnlyThoseOfEndedProcessesAreSwept) {
  auto [killed, killedFolder] = StartHolding();
  auto [alive, aliveFolder] = StartHolding();
  const pid_t killedId = killed->Handle().Id();
  const pid_t aliveId = alive->Handle().Id();
  // Half-written images, as a kill in the middle of a save leaves them.
  for (const fs::path& path :
       {Replacement(killedId, 1), Replacement(killedId, 2), Replacement(aliveId, 1)}) {
    test::Write_File(path, "half an image");
  }
  // One under the number of a process that has ended, but held: its writer lives elsewhere.
  File held;
  ASSERT_EQ(held.Open(Replacement(killedId, 2), O_RDONLY), WinError::None);
  ASSERT_EQ(held.LockExclusive(), WinError::None);

  killed->Handle().Signal(SIGKILL);
  EXPECT_EQ(killed->Finish().exitCode, 128 + SIGKILL);
  ASSERT_TRUE(fs::exists(killedFolder));

  const test::RunResult next = installation.Run(starting);
  ASSERT_EQ(next.exitCode, 0) << next.log;
  EXPECT_FALSE(fs::exists(killedFolder));
  EXPECT_FALSE(fs::exists(Replacement(killedId, 1)));
  EXPECT_TRUE(fs::exists(Replacement(killedId, 2)));
  EXPECT_TRUE(fs::exists(Replacement(aliveId, 1)));
  EXPECT_TRUE(fs::exists(aliveFolder));
  EXPECT_TRUE(alive->Handle().IsRunning());
}

// A program of another machine that shares the folder may be writing under a number that means
// nothing here, where no lock tells: while its holder mark beside a file there is fresh, what
// such numbers left stays, and once the mark is stale it goes.
TEST_F(Leftovers, ThoseBesideAnotherMachinesFreshMarkStayUntilItIsStale) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  fs::create_directories(installation / "persistentes_s");
  const fs::path mark = installation / "persistentes_s" / "saldos.held-00000000000000aa";
  test::Write_File(mark, "KIV HOLDER 1\nhost=otra-caja\nmachine=0/0\nprocess=1\nstarted=1\n");
  test::Write_File(Replacement(ended, 1), "half an image");

  ASSERT_EQ(installation.Run(starting).exitCode, 0);
  EXPECT_TRUE(fs::exists(Replacement(ended, 1)));
  fs::last_write_time(mark, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  ASSERT_EQ(installation.Run(starting).exitCode, 0);
  EXPECT_FALSE(fs::exists(Replacement(ended, 1)));
}

}  // namespace
}  // namespace kiv::builder
