// A rollback killed at any moment: the next start finds the version from before the rollback, or
// the one that it restores, whole, with the generations to match, and says when it undid one.
#include <gmock/gmock.h>

#include <iostream>
#include <random>
#include <thread>

#include "faults/launcher/installed_trees.h"
#include "platform/file.h"
#include "runkiv/rollback.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Wait_Until;
using test::Write_File;
using testing::HasSubstr;
using testing::Not;

// An installation whose last update replaced a program and 60 modules and added 60 more; the
// generation before it is marked by its one file.
class Installation {
 public:
  static constexpr int kFiles = 60;

  explicit Installation(const fs::path& folder) : folder(fs::absolute(folder)) {
    test::Set_Variable("QZ_BACKSTEP_KEY", "support");
    Write_File(base / "objetos/kiv", Program_Text("v2"));
    fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
    Write_File(base / "objetos/cur.ver", "two\r\n");
    Write_File(generation / "objetos/kiv", Program_Text("v1"));
    Write_File(generation / "objetos/cur.ver", "one\r\n");
    std::string added;
    for (int i = 0; i < kFiles; ++i) {
      Write_File(base / fmt::format("objetos/mesa/m{}.fed", i), fmt::format("new {}", i));
      Write_File(generation / fmt::format("objetos/mesa/m{}.fed", i), fmt::format("old {}", i));
      const fs::path created = base / fmt::format("objetos/nuevo/n{}.fed", i);
      Write_File(created, "new");
      added += Program_Path(created) + "\r\n";
    }
    Write_File(generation / "bsnews", added);
    Write_File(generation / "bstype", "mesa\r\n");
    Write_File(backsteps / "backstep2/older", "");

    fs::copy(base / "objetos", folder / "before", fs::copy_options::recursive);
    fs::copy(base / "objetos", folder / "restored", fs::copy_options::recursive);
    fs::remove_all(folder / "restored/nuevo");
    fs::copy(generation / "objetos", folder / "restored",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Write_File(folder / "code", Access_Code(std::time(nullptr)) + "\n" +
                                    Access_Code(std::time(nullptr) + 3600) + "\n");
    Write_File(folder / "nothing", "");
  }

  // With "/U", the code comes on the standard input.
  Command Launcher(bool rollback) const {
    input_.Open(folder / (rollback ? "code" : "nothing"), O_RDONLY);
    Command command{.program = test::System_Directory() / "runkiv",
                    .arguments = {"Mesa", "DDIR=" + (base / "objetos").native()},
                    .directory = folder,
                    .input = input_.Get()};
    if (rollback) command.arguments.push_back("/U");
    return command;
  }

  std::string Log() const { return Read_File(base / "maestros/hoy/qz.log"); }

  const fs::path folder;
  const fs::path base = folder / "My App";
  const fs::path backsteps = base / "versions/backstep";
  const fs::path generation = backsteps / "backstep1";
  const fs::path journal = base / "versions/undo/journal";

 private:
  mutable File input_;
};

TEST(KilledRollback, LeavesOneVersionWholeAndTheNextStartSaysWhenItUndidIt) {
  constexpr int kRounds = 50;
  // Within the time that the test runner gives a test, on a busy machine too.
  constexpr auto kTimeLimit = std::chrono::seconds(80);
  std::mt19937 random(30);

  const auto started = std::chrono::steady_clock::now();
  {
    const Installation whole("whole");
    ASSERT_EQ(test::Run_Command(whole.Launcher(true)).exitCode, 1);
    ASSERT_EQ(Differences("whole/restored", whole.base / "objetos"), "");
    ASSERT_TRUE(fs::exists(whole.generation / "older"));
  }
  const auto wholeRun = std::chrono::steady_clock::now() - started;

  int undone = 0;
  int restored = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (std::chrono::steady_clock::now() - started > kTimeLimit) break;
    SCOPED_TRACE(fmt::format("round {}", round));
    const fs::path folder = fmt::format("round{}", round);
    const Installation installation(folder);
    {
      const test::Child killed(installation.Launcher(true));
      // From the moment it has seen "/U", so that most kills fall inside the rollback.
      ASSERT_TRUE(Wait_Until(
          [&] { return installation.Log().find("Parametro de backstep") != std::string::npos; }));
      std::this_thread::sleep_for(std::uniform_int_distribution<std::chrono::nanoseconds::rep>(
                                      0, std::chrono::nanoseconds(wholeRun).count())(random) *
                                  std::chrono::nanoseconds(1));
    }
    const bool cutShort = fs::exists(installation.journal);

    const test::Outcome next = test::Run_Command(installation.Launcher(false));
    const std::string toBefore = Differences(folder / "before", installation.base / "objetos");
    const std::string toRestored = Differences(folder / "restored", installation.base / "objetos");
    ASSERT_TRUE(toBefore.empty() || toRestored.empty()) << toBefore << toRestored;
    EXPECT_FALSE(fs::exists(installation.base / "versions/undo"));
    if (toRestored.empty()) {
      ++restored;
      EXPECT_TRUE(fs::exists(installation.generation / "older"));
      EXPECT_FALSE(fs::exists(installation.backsteps / "backstep2"));
    } else {
      EXPECT_EQ(Read_File(installation.generation / "objetos/kiv"), Program_Text("v1"));
      EXPECT_TRUE(fs::exists(installation.backsteps / "backstep2/older"));
    }
    if (cutShort && !toBefore.empty()) ADD_FAILURE() << "a rollback cut short was not undone";
    if (cutShort) {
      ++undone;
      EXPECT_THAT(installation.Log(), HasSubstr("Regreso a la version anterior interrumpido"));
      EXPECT_THAT(next.errors, HasSubstr("rollback to the earlier version was interrupted"));
    } else {
      EXPECT_THAT(next.errors, Not(HasSubstr("interrupted")));
    }
  }
  std::cout << undone << " rollbacks cut short were undone; " << restored
            << " rounds ended with the rollback whole\n";
}

// Another launcher holds the installation while it moves an update: the rollback, once its code
// is given, waits for it rather than restore files under the move, and then goes in whole.
TEST(Rollback, WaitsForALauncherThatHoldsTheInstallation) {
  const Installation installation("here");
  File lock;
  ASSERT_NO_FATAL_FAILURE(Hold_Installation(installation.base, lock));
  test::Child rollback(installation.Launcher(true));
  ASSERT_TRUE(Wait_Until([&] {
    return installation.Log().find("Esperando a otro RunKiv") != std::string::npos ||
           !rollback.Handle().IsRunning();
  }));
  EXPECT_EQ(Differences("here/before", installation.base / "objetos"), "");
  lock.Close();
  EXPECT_EQ(rollback.Finish().exitCode, 1);
  EXPECT_EQ(Differences("here/restored", installation.base / "objetos"), "");
  EXPECT_TRUE(fs::exists(installation.generation / "older"));
}

}  // namespace
}  // namespace kiv::runkiv
