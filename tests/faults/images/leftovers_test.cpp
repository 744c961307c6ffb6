// What processes that were killed leave behind is swept at the next start, and only that.
#include <gmock/gmock.h>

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

}  // namespace
}  // namespace kiv::builder
