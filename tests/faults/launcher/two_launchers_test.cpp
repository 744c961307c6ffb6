// Two launchers started together on one installation with a waiting update: from two working
// folders, as a shortcut and a terminal do, or by two users, each with a run-time folder of their
// own. Read from outside afterwards, the installation is one version whole, the update is in
// place or still waits whole, and both started the same version.
#include <gmock/gmock.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <iostream>

#include "faults/launcher/installed_trees.h"
#include "platform/file.h"
#include "qz/base/updates/file_list.h"
#include "support/children.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"
#include "support/servers/x_desktop.h"

namespace kiv::runkiv {
namespace {

using namespace std::chrono_literals;
using test::Read_File;
using test::Write_File;
using testing::HasSubstr;

// Machines: two users on two machines that share the installation through a share that does not
// carry locks between them.
enum class Apart { Folders, Users, Machines };
enum class Kind { Pending, NextVersion };

// An installation of version one whose update of 240 files waits.
class Round {
 public:
  static constexpr int kModules = 120;

  Round(const fs::path& folder, Kind kind) : folder_(fs::absolute(folder)), kind_(kind) {
    Write_File(objetos / "kiv", Program_Text("v1"));
    fs::permissions(objetos / "kiv", fs::perms::owner_all);
    Write_File(objetos / "cur.ver", "one\r\n");
    Write_File(update / "objetos/kiv", Program_Text("v2"));
    Write_File(update / "objetos/cur.ver", "two\r\n");
    for (int i = 0; i < kModules; ++i) {
      Write_File(objetos / fmt::format("mesa/m{}.fed", i), fmt::format("old {}", i));
      Write_File(update / fmt::format("objetos/mesa/m{}.fed", i), fmt::format("new {}", i));
      Write_File(update / fmt::format("objetos/nuevo/n{}.fed", i), fmt::format("new {}", i));
    }
    fs::copy(objetos, folder_ / "old", fs::copy_options::recursive);
    fs::copy(objetos, folder_ / "new", fs::copy_options::recursive);
    fs::copy(update / "objetos", folder_ / "new",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (kind == Kind::Pending) {
      Write_File(update / "do.copy", "ACTUALIZA");
    } else {
      Write_File(objetos / "update.ver", "");
      Write_File(folder_ / "old/update.ver", "");
    }
    fs::copy(update, folder_ / "staged", fs::copy_options::recursive);
  }

  // Each user has a run-time folder of their own; each folder, its own record of runs.
  Command Launcher(Apart apart, char who) const {
    const fs::path place = folder_ / (apart == Apart::Folders ? fmt::format("in-{}", who) : "in");
    fs::create_directories(place);
    Command command{.program = test::System_Directory() / "runkiv",
                    .arguments = {"Mesa", "DDIR=" + objetos.native()},
                    .directory = place};
    if (apart != Apart::Folders) {
      const fs::path runtime = folder_ / fmt::format("runtime-{}", who);
      fs::create_directories(runtime);
      fs::permissions(runtime, fs::perms::owner_all);
      command.environment.push_back("XDG_RUNTIME_DIR=" + runtime.native());
    }
    if (apart == Apart::Machines) {
      std::ranges::copy(test::Locks_Seen_Only_By(folder_ / fmt::format("locks-{}", who)),
                        std::back_inserter(command.environment));
    }
    return command;
  }

  // Empty when all is well, else what is wrong.
  std::string Check(const std::vector<test::Outcome>& outcomes) const {
    std::string wrong;
    // A next version that went in leaves this marker; what it holds is no part of the version.
    if (fs::exists(objetos / "updated.ver"))
      fs::copy_file(objetos / "updated.ver", folder_ / "new/updated.ver",
                    fs::copy_options::overwrite_existing);
    const std::string toOld = Differences(folder_ / "old", objetos);
    const std::string toNew = Differences(folder_ / "new", objetos);
    if (!toOld.empty() && !toNew.empty()) wrong += "mixed installation:\n" + toNew;
    if (toOld.empty() && !Differences(folder_ / "staged", update).empty())
      wrong += "earlier version, but the update no longer waits whole\n";
    if (toNew.empty() && Files_Under(update) != 0) wrong += "new version, but files still wait\n";
    for (const char* left : {"versions/undo", "versions/applying.ver"}) {
      if (fs::exists(base / left)) wrong += fmt::format("{} left behind\n", left);
    }
    for (const auto& entry : fs::directory_iterator(base / "versions")) {
      if (entry.path().filename().native().starts_with("lock.held-"))
        wrong += fmt::format("{} left behind\n", entry.path().filename().native());
    }
    // Both start the version that is whole at their end: no launcher starts one that the other
    // replaces meanwhile.
    const std::string version = toNew.empty() ? "v2 " : "v1 ";
    // A launcher ends once it has started the main program, which notes its run a moment later.
    std::string runs;
    test::Wait_Until([&] {
      runs.clear();
      for (const char* place : {"in", "in-a", "in-b"}) runs += Read_File(folder_ / place / "runs");
      return Count(runs, "\n") - Count(runs, "nuevo") >= 2;
    });
    const size_t lines = Count(runs, "\n");
    if (lines - Count(runs, "nuevo") != 2 || Count(runs, version) != lines)
      wrong += fmt::format("runs, with {}installed:\n{}", version, runs);
    for (const test::Outcome& outcome : outcomes) {
      if (outcome.exitCode != 1)
        wrong += fmt::format("exit {}: {}\n", outcome.exitCode, outcome.errors);
    }
    return wrong;
  }

  const fs::path& Folder() const { return folder_; }

 private:
  static size_t Count(const std::string& text, std::string_view word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != text.npos; at = text.find(word, at + 1)) ++count;
    return count;
  }

  static int Files_Under(const fs::path& folder) {
    std::error_code ignored;
    int files = 0;
    for (auto entry = fs::recursive_directory_iterator(folder, ignored);
         entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
      files += entry->is_regular_file(ignored);
    }
    return files;
  }

  fs::path folder_;
  Kind kind_;

 public:
  const fs::path base = folder_ / "My App";
  const fs::path objetos = base / "objetos";
  const fs::path update =
      base / (kind_ == Kind::Pending ? "versions/one/mesa" : "versions/one/next version");
};

TEST(TwoLaunchers, OnOneInstallationNeverMixTheVersions) {
  constexpr int kRounds = 42;
  constexpr auto kTimeLimit = 60s;
  const auto started = std::chrono::steady_clock::now();
  int mixed = 0;
  int rounds = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (std::chrono::steady_clock::now() - started > kTimeLimit) break;
    const Apart apart = std::array{Apart::Folders, Apart::Users, Apart::Machines}[round % 3];
    const Kind kind = round % 6 < 3 ? Kind::Pending : Kind::NextVersion;
    const Round installation(fmt::format("round{}", round), kind);
    std::vector<test::Outcome> outcomes;
    {
      test::Child first(installation.Launcher(apart, 'a'));
      test::Child second(installation.Launcher(apart, 'b'));
      outcomes.push_back(first.Finish(100s));
      outcomes.push_back(second.Finish(100s));
    }
    ++rounds;
    const std::string wrong = installation.Check(outcomes);
    if (!wrong.empty()) {
      ++mixed;
      ADD_FAILURE() << fmt::format(
          "round {} ({}, {}):\n{}", round,
          std::array{"two folders", "two users", "two machines"}[round % 3],
          kind == Kind::Pending ? "pending" : "next version", wrong);
    }
  }
  std::cout << mixed << " of " << rounds << " rounds went wrong\n";
}

// The first launcher waits in the middle of its move for a file that a running program holds. The
// second waits for it rather than put back the notes of a move that is still alive, and then
// starts the version that the first put in place.
TEST(TwoLaunchers, TheSecondWaitsForALiveMoveAndStartsWhatItInstalled) {
  const Round installation("round", Kind::Pending);
  File held;
  ASSERT_FALSE(Failed(held.Open(installation.objetos / "mesa/m60.fed", O_RDONLY)));
  ASSERT_FALSE(Failed(held.LockShared()));
  test::Child first(installation.Launcher(Apart::Users, 'a'));
  ASSERT_TRUE(test::Wait_Until([&] { return fs::exists(installation.base / "versions/undo"); }));
  test::Child second(installation.Launcher(Apart::Users, 'b'));
  // Until it waits, or has played the notes back, or has ended.
  const auto log = [&] { return Read_File(installation.base / "maestros/hoy/qz.log"); };
  ASSERT_TRUE(test::Wait_Until([&] {
    return log().find("Esperando a otro RunKiv") != std::string::npos ||
           log().find("Actualizacion interrumpida") != std::string::npos ||
           !second.Handle().IsRunning();
  }));
  held.Close();
  std::vector<test::Outcome> outcomes{first.Finish(), second.Finish()};
  fs::remove(installation.objetos / "TERMINAR");
  EXPECT_EQ(installation.Check(outcomes), "");
  EXPECT_EQ(Read_File(installation.Folder() / "in/runs"), "v2 mesa\nv2 mesa\n");
  EXPECT_THAT(log(), testing::Not(HasSubstr("Actualizacion interrumpida")));
}

// The list that the check before every start reads: each program file of the tree with its sum.
void Write_Start_List(const fs::path& tree) {
  FileList list;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".aa") continue;
    list.Merge({.flag = kCheckedAtStart,
                .name = "objetos\\" + fs::relative(entry.path(), tree).native(),
                .date = "20261226",
                .time = "093000",
                .crc = File_Crc32(Program_Path(entry.path()))});
  }
  ASSERT_TRUE(Write_File_List(Program_Path(tree / "mesa.aa"), list));
}

bool Stopped(test::Child& child) {
  siginfo_t info{};
  return waitid(P_PID, child.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) == 0 &&
         info.si_code == CLD_STOPPED;
}

// A start that found nothing to move is held up, on a slow disk, as it checks the program files;
// meanwhile the update becomes whole, and a second start from another folder, or of another
// machine, moves it. The first checks and starts the version that it found whole, and only then
// may the second move the next one in.
TEST(TwoLaunchers, NothingIsMovedWhileAnotherChecksAndStartsTheVersion) {
  for (const Apart apart : {Apart::Folders, Apart::Machines}) {
    SCOPED_TRACE(apart == Apart::Folders ? "two folders" : "two machines");
    const Round installation(apart == Apart::Folders ? "folders" : "machines", Kind::Pending);
    for (const fs::path& tree :
         {installation.objetos, installation.Folder() / "old", installation.Folder() / "new"})
      ASSERT_NO_FATAL_FAILURE(Write_Start_List(tree));
    fs::copy_file(installation.Folder() / "new/mesa.aa", installation.update / "objetos/mesa.aa");
    const fs::path waiting = installation.Folder() / "do.copy";
    fs::rename(installation.update / "do.copy", waiting);

    Command checker = installation.Launcher(apart, 'a');
    checker.environment = test::Joined(checker.environment, test::Stopped_At_Open("mesa.aa"));
    test::Child first(checker);
    ASSERT_TRUE(Stopped(first)) << first.Errors();
    fs::rename(waiting, installation.update / "do.copy");
    // The second, should it move, stays in the middle of its move until the first has ended: it
    // moves the program before the modules.
    File held;
    ASSERT_FALSE(Failed(held.Open(installation.objetos / "mesa/m60.fed", O_RDONLY)));
    ASSERT_FALSE(Failed(held.LockShared()));
    test::Child second(installation.Launcher(apart, 'b'));
    const auto log = [&] { return Read_File(installation.base / "maestros/hoy/qz.log"); };
    ASSERT_TRUE(test::Wait_Until([&] {
      return log().find("Esperando a otro RunKiv") != std::string::npos ||
             Read_File(installation.objetos / "kiv") == Program_Text("v2") ||
             !second.Handle().IsRunning();
    }));
    kill(first.Handle().Id(), SIGCONT);
    const test::Outcome checked = first.Finish(100s);
    held.Close();
    const test::Outcome moved = second.Finish(100s);
    fs::remove(installation.objetos / "TERMINAR");

    EXPECT_EQ(checked.exitCode, 1) << checked.errors;
    EXPECT_EQ(moved.exitCode, 1) << moved.errors;
    EXPECT_THAT(log(), testing::Not(HasSubstr("Error en chequeo de archivos")));
    // Of two machines, both start in one folder, and their main programs note their runs in
    // either order.
    const auto runs = [&] {
      std::string runs;
      for (const char* place : {"in", "in-a", "in-b"})
        runs += Read_File(installation.Folder() / place / "runs");
      return runs;
    };
    EXPECT_TRUE(test::Wait_Until([&] {
      const std::string both = runs();
      return both == "v1 mesa\nv2 mesa\n" || both == "v2 mesa\nv1 mesa\n";
    })) << runs();
    EXPECT_EQ(Differences(installation.Folder() / "new", installation.objetos), "");
  }
}

// Files that differ are the user's to judge, and nobody waits for the answer: while the question
// is open, another start or the main program's updater may take the installation. The start that
// the user allows takes it again.
TEST(TwoLaunchers, AQuestionAboutFilesThatDifferHoldsNoOtherUp) {
  const test::XDesktop desktop;
  const Round installation("round", Kind::Pending);
  fs::remove(installation.update / "do.copy");
  ASSERT_NO_FATAL_FAILURE(Write_Start_List(installation.objetos));
  Write_File(installation.objetos / "mesa/m7.fed", "changed by hand");
  Command start = installation.Launcher(Apart::Folders, 'a');
  start.environment.push_back(desktop.Setting());
  test::Child launcher(start);
  const std::string question = desktop.AwaitWindow("Error en archivos iniciales");
  {
    File lock;
    ASSERT_NO_FATAL_FAILURE(Hold_Installation(installation.base, lock));
  }
  desktop.Run("xdotool", {"windowactivate", "--sync", question, "key", "alt+s"});
  EXPECT_EQ(launcher.Finish().exitCode, 1);
  EXPECT_TRUE(test::Wait_Until(
      [&] { return Read_File(installation.Folder() / "in-a/runs") == "v1 mesa\n"; }));
}

// While the question waits, another start moves the update that has come meanwhile and is killed
// in the middle of its move. The start that the user then allows puts that move back before it
// starts anything, as every start does that finds one, and so starts the version that is whole.
TEST(TwoLaunchers, AStartThatTheUserAllowsPutsBackAMoveCutShortWhileItAsked) {
  const test::XDesktop desktop;
  const Round installation("round", Kind::Pending);
  const fs::path waiting = installation.Folder() / "do.copy";
  fs::rename(installation.update / "do.copy", waiting);
  ASSERT_NO_FATAL_FAILURE(Write_Start_List(installation.objetos));
  const fs::path earlier = installation.Folder() / "old";
  fs::copy_file(installation.objetos / "mesa.aa", earlier / "mesa.aa");
  for (const fs::path& tree : {installation.objetos, earlier})
    Write_File(tree / "mesa/m7.fed", "changed by hand");
  Command start = installation.Launcher(Apart::Folders, 'a');
  start.environment.push_back(desktop.Setting());
  test::Child asking(start);
  const std::string question = desktop.AwaitWindow("Error en archivos iniciales");

  fs::rename(waiting, installation.update / "do.copy");
  File held;
  ASSERT_FALSE(Failed(held.Open(installation.objetos / "mesa/m60.fed", O_RDONLY)));
  ASSERT_FALSE(Failed(held.LockShared()));
  {
    test::Child mover(installation.Launcher(Apart::Folders, 'b'));
    const fs::path notes = installation.base / "versions/undo/journal";
    ASSERT_TRUE(test::Wait_Until([&] { return Read_File(notes).size() > 4096; }));
    mover.Handle().Signal(SIGKILL);
    mover.Finish();
  }
  held.Close();

  desktop.Run("xdotool", {"windowactivate", "--sync", question, "key", "alt+s"});
  EXPECT_EQ(asking.Finish().exitCode, 1);
  EXPECT_TRUE(test::Wait_Until([&] {
    return Read_File(installation.Folder() / "in-a/runs") == "v1 mesa\n";
  })) << Read_File(installation.Folder() / "in-a/runs");
  EXPECT_THAT(Read_File(installation.base / "maestros/hoy/qz.log"),
              HasSubstr("Actualizacion interrumpida. Restaurando la version anterior."));
  fs::remove(installation.objetos / "TERMINAR");
  EXPECT_EQ(Differences(earlier, installation.objetos), "");
}

// A start whose move fails tells its user so in a box, and the user is away. The box waits
// without the installation, on the path that starts the earlier version and on the one that ends
// with the move not all put back: another start meanwhile takes the installation at once, puts
// back what is left, and starts the earlier version, which is what the update leaves whole.
TEST(TwoLaunchers, ABoxLeftUnansweredHoldsNoOtherUp) {
  struct Case {
    const char* name;
    std::vector<std::string> disk;  // what the first start's disk does
    const char* firstRuns;
  };
  const test::XDesktop desktop;
  for (const Case& trial : {Case{"kept", {}, "v1 mesa\n"},
                            Case{"not put back", test::Unrenamable_Files("versions/undo/"), ""}}) {
    SCOPED_TRACE(trial.name);
    const Round installation(trial.name, Kind::Pending);
    // A folder where the update brings a file stops the move.
    for (const fs::path& update : {installation.update, installation.Folder() / "staged"})
      Write_File(update / "objetos/zz.fed", "new zz");
    for (const fs::path& tree : {installation.objetos, installation.Folder() / "old"})
      fs::create_directories(tree / "zz.fed/inside");
    Command start = installation.Launcher(Apart::Folders, 'a');
    start.environment = test::Joined(trial.disk, {desktop.Setting()});
    test::Child away(start);
    // A pattern, as the title is not ASCII.
    const std::string box = desktop.AwaitWindow("Atenci.+n");

    const test::Outcome other = test::Run_Command(installation.Launcher(Apart::Folders, 'b'), 100s);
    EXPECT_EQ(other.exitCode, 1) << other.errors;
    EXPECT_THAT(other.errors, HasSubstr("was kept"));
    EXPECT_THAT(other.errors, testing::Not(HasSubstr("still updating")));
    const auto log = [&] { return Read_File(installation.base / "maestros/hoy/qz.log"); };
    EXPECT_THAT(log(), testing::Not(HasSubstr("Esperando a otro RunKiv")));
    EXPECT_TRUE(test::Wait_Until([&] {
      return Read_File(installation.Folder() / "in-b/runs") == "v1 mesa\n";
    })) << Read_File(installation.Folder() / "in-b/runs");

    desktop.Run("xdotool", {"windowactivate", "--sync", box, "key", "alt+a"});
    const test::Outcome answered = away.Finish(100s);
    EXPECT_EQ(answered.exitCode, 1) << answered.errors;
    EXPECT_TRUE(test::Wait_Until([&] {
      return Read_File(installation.Folder() / "in-a/runs") == trial.firstRuns;
    })) << Read_File(installation.Folder() / "in-a/runs");
    EXPECT_EQ(Differences(installation.Folder() / "old", installation.objetos), "");
    EXPECT_EQ(Differences(installation.Folder() / "staged", installation.update), "");
    EXPECT_FALSE(fs::exists(installation.base / "versions/undo"));
  }
}

// Every user may pass through the folders that lead to the trial's own.
void Open_The_Way_To(const fs::path& trial) {
  for (fs::path folder = trial; folder.has_relative_path(); folder = folder.parent_path())
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
}

// The launcher as another user starts it, from a working folder that every user may write.
Command As_User(const Round& installation, char who, uid_t user) {
  Command command = installation.Launcher(Apart::Folders, who);
  fs::permissions(command.directory, fs::perms::all, fs::perm_options::add);
  command.arguments.insert(command.arguments.begin(),
                           {fmt::format("--reuid={}", user), fmt::format("--regid={}", user),
                            "--clear-groups", command.program.native()});
  command.program = "setpriv";
  return command;
}

// The installation's lock file was made by one user's start, an administrator's, under the usual
// umask; two other users, who may change the installation as much, start together while the first
// of them moves an update. The second waits for the first instead of putting back its live notes,
// and both start the version that the first put in place.
TEST(TwoLaunchers, UsersOtherThanTheOneWhoMadeTheLockFileTakeTurnsToo) {
  const mode_t umaskBefore = umask(022);
  const Round installation("round", Kind::Pending);
  // The users may reach the trial's folder and change all of the installation. What the first
  // start makes, but for the lock file, is theirs too: the log is no part of the trial.
  Open_The_Way_To(installation.Folder());
  const auto openToAll = [&] {
    for (const auto& entry : fs::recursive_directory_iterator(installation.Folder())) {
      if (entry.path() != installation.base / "versions/lock")
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    }
  };
  openToAll();
  fs::rename(installation.update / "do.copy", installation.Folder() / "do.copy");
  const test::Outcome administrator = test::Run_Command(installation.Launcher(Apart::Folders, 'x'));
  ASSERT_TRUE(test::Wait_Until([&] {
    return Read_File(installation.Folder() / "in-x/runs") == "v1 mesa\n";
  })) << administrator.errors;
  fs::rename(installation.Folder() / "do.copy", installation.update / "do.copy");
  const Command first = As_User(installation, 'a', 41001);
  const Command second = As_User(installation, 'b', 41002);
  openToAll();
  umask(umaskBefore);

  File held;
  ASSERT_FALSE(Failed(held.Open(installation.objetos / "mesa/m60.fed", O_RDONLY)));
  ASSERT_FALSE(Failed(held.LockShared()));
  test::Child mover(first);
  ASSERT_TRUE(test::Wait_Until([&] { return fs::exists(installation.base / "versions/undo"); }));
  test::Child waiter(second);
  const auto log = [&] { return Read_File(installation.base / "maestros/hoy/qz.log"); };
  ASSERT_TRUE(test::Wait_Until([&] {
    return log().find("Esperando a otro RunKiv") != std::string::npos ||
           log().find("Actualizacion interrumpida") != std::string::npos ||
           !waiter.Handle().IsRunning();
  }));
  held.Close();
  std::vector<test::Outcome> outcomes{mover.Finish(), waiter.Finish()};
  fs::remove(installation.objetos / "TERMINAR");
  EXPECT_EQ(installation.Check(outcomes), "");
  EXPECT_THAT(log(), testing::Not(HasSubstr("Actualizacion interrumpida")));
}

// One user's start is killed in the middle of its move, under the usual umask; another user, who
// may change the installation as much, starts next. It puts back what the first left half done
// and logs that it did, then moves the update itself and starts the new version.
TEST(TwoLaunchers, AnotherUserPutsBackAMoveThatAKillCutShort) {
  const mode_t umaskBefore = umask(022);
  const Round installation("round", Kind::Pending);
  Open_The_Way_To(installation.Folder());
  for (const auto& entry : fs::recursive_directory_iterator(installation.Folder()))
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(installation.Folder(), fs::perms::all, fs::perm_options::add);
  const Command first = As_User(installation, 'a', 41001);
  const Command second = As_User(installation, 'b', 41002);

  // The first waits in its move for a file that a running program holds, and is killed there.
  File held;
  ASSERT_FALSE(Failed(held.Open(installation.objetos / "mesa/m60.fed", O_RDONLY)));
  ASSERT_FALSE(Failed(held.LockShared()));
  {
    test::Child mover(first);
    const fs::path notes = installation.base / "versions/undo/journal";
    ASSERT_TRUE(test::Wait_Until([&] { return Read_File(notes).size() > 4096; }));
    mover.Handle().Signal(SIGKILL);
    mover.Finish();
  }
  held.Close();
  umask(umaskBefore);

  const test::Outcome outcome = test::Run_Command(second);
  EXPECT_EQ(outcome.exitCode, 1) << outcome.errors;
  EXPECT_THAT(Read_File(installation.base / "maestros/hoy/qz.log"),
              HasSubstr("Actualizacion interrumpida. Restaurando la version anterior."));
  EXPECT_TRUE(test::Wait_Until([&] {
    return Read_File(installation.Folder() / "in-b/runs") == "v2 mesa\n";
  })) << outcome.errors;
  EXPECT_EQ(Differences(installation.Folder() / "new", installation.objetos), "");
  EXPECT_FALSE(fs::exists(installation.base / "versions/undo"));
}

// One user's start is killed while it copies a module over its old one, round after round, and
// another user's start puts the move back each time. What the killed one was writing is swept then,
// whoever wrote it: it does not pile up beside the modules.
TEST(TwoLaunchers, WhatAKilledMoveWasWritingIsSweptByAnotherUsersStart) {
  const mode_t umaskBefore = umask(022);
  const Round installation("round", Kind::Pending);
  Open_The_Way_To(installation.Folder());
  const auto openToAll = [&] {
    for (const auto& entry : fs::recursive_directory_iterator(installation.Folder()))
      fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  };
  const auto unfinished = [&] {
    std::string names;
    for (const auto& entry : fs::recursive_directory_iterator(installation.objetos)) {
      if (entry.path().filename().native().starts_with(".kiv-"))
        names += entry.path().filename().native() + ' ';
    }
    return names;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    // Each update comes under the version that the one before it installed.
    std::string version = Read_File(installation.objetos / "cur.ver");
    version = version.substr(0, version.find('\r'));
    const fs::path update = installation.base / "versions" / version / "mesa";
    for (int i = 0; i < Round::kModules; ++i)
      Write_File(update / fmt::format("objetos/mesa/m{}.fed", i), fmt::format("{} {}", round, i));
    Write_File(update / "do.copy", "ACTUALIZA");
    openToAll();
    Command first = As_User(installation, 'a', 41001);
    first.environment = test::Joined(first.environment, test::Killed_In_Write("mesa/.kiv-"));
    EXPECT_EQ(test::Run_Command(first).exitCode, 128 + SIGKILL);
    openToAll();
    const test::Outcome next = test::Run_Command(As_User(installation, 'b', 41002));
    EXPECT_EQ(next.exitCode, 1) << next.errors;
    EXPECT_EQ(Read_File(installation.objetos / "mesa/m0.fed"), fmt::format("{} 0", round));
    EXPECT_EQ(unfinished(), "");
  }
  umask(umaskBefore);
}

// Held for longer than a start waits, the installation is left alone: the launcher says why it
// starts nothing, and the update still waits whole.
TEST(TwoLaunchers, AnInstallationHeldTooLongStartsNothingAndSaysWhy) {
  const Round installation("round", Kind::Pending);
  File lock;
  ASSERT_NO_FATAL_FAILURE(Hold_Installation(installation.base, lock));
  const test::Outcome outcome = test::Run_Command(installation.Launcher(Apart::Users, 'a'), 100s);
  EXPECT_EQ(outcome.exitCode, 1);
  for (const char* told :
       {"sigue actualizando esta instalación", "is still updating", "ainda está atualizando"}) {
    EXPECT_THAT(outcome.errors, HasSubstr(told));
  }
  EXPECT_THAT(Read_File(installation.base / "maestros/hoy/qz.log"),
              testing::Not(HasSubstr("Ejecutando aplicacion")));
  EXPECT_EQ(Differences(installation.Folder() / "old", installation.objetos), "");
  EXPECT_EQ(Differences(installation.Folder() / "staged", installation.update), "");
}

// A holder on another machine was killed just after it refreshed its mark, on a share whose
// clients stamp the marks with their own clocks, that machine's a few seconds ahead. A start that
// waits meanwhile outlasts the mark, and then moves the update that still waits.
TEST(TwoLaunchers, AStartOutlastsTheMarkOfAHolderKilledOnAnotherMachine) {
  const Round installation("round", Kind::Pending);
  const fs::path mark = installation.base / "versions/lock.held-00000000000000aa";
  Write_File(mark, "KIV HOLDER 1\nhost=otra-caja\nmachine=1234/5678\nprocess=77\nstarted=9\n");
  fs::last_write_time(mark, fs::file_time_type::clock::now() + 5s);
  const test::Outcome outcome = test::Run_Command(installation.Launcher(Apart::Users, 'a'), 110s);
  EXPECT_EQ(outcome.exitCode, 1) << outcome.errors;
  EXPECT_THAT(Read_File(installation.base / "maestros/hoy/qz.log"),
              HasSubstr("Lo tiene process 77 on the machine otra-caja"));
  EXPECT_TRUE(test::Wait_Until(
      [&] { return Read_File(installation.Folder() / "in/runs") == "v2 mesa\n"; }));
  EXPECT_EQ(Differences(installation.Folder() / "new", installation.objetos), "");
  EXPECT_FALSE(fs::exists(mark));
}

// An installation that this user may only read still starts: with its lock file there, the launcher
// waits for writers with a lock for reading; without one, it says in the log that nothing guards
// the installation, and goes on.
TEST(TwoLaunchers, AnInstallationThatCanOnlyBeReadStillStarts) {
  for (const bool lockFileThere : {true, false}) {
    SCOPED_TRACE(lockFileThere ? "lock file there" : "no lock file");
    const Round installation(lockFileThere ? "with" : "without", Kind::Pending);
    fs::remove_all(installation.base / "versions/one");
    const fs::path versions = installation.base / "versions";
    fs::create_directories(versions);
    if (lockFileThere) Write_File(versions / "lock", "");
    ASSERT_EQ(mount(versions.c_str(), versions.c_str(), nullptr, MS_BIND, nullptr), 0);
    const bool readOnly =
        mount(nullptr, versions.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    const test::Outcome outcome = test::Run_Command(installation.Launcher(Apart::Users, 'a'));
    umount2(versions.c_str(), MNT_DETACH);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.errors;
    EXPECT_TRUE(test::Wait_Until(
        [&] { return Read_File(installation.Folder() / "in/runs") == "v1 mesa\n"; }));
    const std::string log = Read_File(installation.base / "maestros/hoy/qz.log");
    EXPECT_EQ(log.find("No se puede bloquear la instalacion") != std::string::npos, !lockFileThere)
        << log;
  }
}

}  // namespace
}  // namespace kiv::runkiv
