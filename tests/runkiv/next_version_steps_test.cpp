// The steps that follow a next version's first run, when the launcher that ran it ends before they
// are all taken: the next start takes what is left, and does not start the application in the
// place of the command that the first run left.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>

#include <fmt/format.h>

#include "qz/base/updates/file_list.h"
#include "support/children.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Wait_Until;
using test::Write_File;

void Write_Program(const fs::path& path, std::string_view text) {
  Write_File(path, text);
  fs::permissions(path, fs::perms::owner_all);
}

bool Stopped(test::Child& child) {
  siginfo_t info{};
  return Wait_Until([&] {
    return waitid(P_PID, child.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) == 0 &&
           info.si_code == CLD_STOPPED;
  });
}

enum class End { Signal, KilledBeforeUpdatedVer };

struct Case {
  const char* name;
  End end;
  bool leavesCommand;
  const char* runs;  // what the stand-in programs note, over both starts
};

// Version one, with version two waiting as the next version.
class NextVersion : public testing::Test {
 protected:
  // The first run may leave a command, and may be where the launcher is told to end.
  void Stage(bool leavesCommand, bool signals) {
    Write_Program(base / "objetos/kiv", "#!/bin/sh\necho v1 \"$1\" >> runs\n");
    Write_File(base / "objetos/cur.ver", "one\r\n");
    Write_File(base / "objetos/update.ver", "");
    Write_File(base / "end.ver", "PENDIENTE\r\n");
    Write_Program("instead", "#!/bin/sh\necho instead >> runs\n");
    std::string first = "if [ \"$1\" = nuevo ]; then\n";
    if (leavesCommand) first += "  echo '\"instead\"' > \"My App/objetos/abort.ver\"\n";
    if (signals) first += "  kill -TERM $PPID\n";
    first += "  :\nfi\n";
    Write_File(next / "objetos/kiv", "#!/bin/sh\necho v2 \"$1\" >> runs\n" + first);
    Write_File(next / "objetos/cur.ver", "two\r\n");
    FileList list;
    list.Merge({.flag = kCheckedAtStart,
                .name = "objetos\\kiv.exe",
                .crc = File_Crc32(Program_Path(next / "objetos/kiv"))});
    Write_File_List(Program_Path(next / "objetos/next version.aa"), list);
  }

  Command Launcher(std::vector<std::string> environment = {}) const {
    return {.program = test::System_Directory() / "runkiv",
            .arguments = {"mesa", "ddir=" + (base / "objetos").native()},
            .environment = std::move(environment)};
  }

  const fs::path base = fs::current_path() / "My App";
  const fs::path next = base / "versions/one/next version";
};

class NextVersionSteps : public NextVersion, public testing::WithParamInterface<Case> {
 protected:
  NextVersionSteps() { Stage(GetParam().leavesCommand, GetParam().end == End::Signal); }
};

TEST_P(NextVersionSteps, AreTakenByTheNextStartWhenTheLauncherEndsAfterTheFirstRun) {
  if (GetParam().end == End::Signal) {
    EXPECT_EQ(test::Run_Command(Launcher()).exitCode, 128 + SIGTERM);
  } else {
    test::Child launcher(Launcher(test::Stopped_At_Writing_Open("updated.ver")));
    ASSERT_TRUE(Stopped(launcher)) << launcher.Errors();
    kill(launcher.Handle().Id(), SIGKILL);
    launcher.Finish();
  }
  EXPECT_FALSE(fs::exists(base / "objetos/update.ver"));

  EXPECT_EQ(test::Run_Command(Launcher()).exitCode, 1);
  EXPECT_TRUE(Wait_Until([&] { return Read_File("runs") == GetParam().runs; }))
      << Read_File("runs");
  EXPECT_TRUE(fs::exists(base / "objetos/updated.ver"));
  EXPECT_FALSE(fs::exists(base / "end.ver"));
  EXPECT_FALSE(fs::exists(base / "versions/applying.ver"));
  // Once taken, they are not taken again.
  EXPECT_EQ(test::Run_Command(Launcher()).exitCode, 1);
  const std::string again = std::string(GetParam().runs) + "v2 mesa\n";
  EXPECT_TRUE(Wait_Until([&] { return Read_File("runs") == again; })) << Read_File("runs");
}

// Every user who may change the installation may write its objetos folder: what one of them put
// at the marker's name is not written through.
TEST_F(NextVersion, WritesTheMarkerOfItsEndWhereItStands) {
  Stage(/*leavesCommand=*/false, /*signals=*/false);
  Write_File("victim", "precious");
  fs::create_symlink(fs::absolute("victim"), base / "objetos/updated.ver");
  test::Run_Command(Launcher());
  EXPECT_EQ(Read_File("victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(base / "objetos/updated.ver"));
  EXPECT_EQ(Read_File(base / "objetos/updated.ver"), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, NextVersionSteps,
    testing::Values(Case{"Signal", End::Signal, true, "v2 nuevo\ninstead\n"},
                    Case{"Killed", End::KilledBeforeUpdatedVer, true, "v2 nuevo\ninstead\n"},
                    Case{"KilledNoCommand", End::KilledBeforeUpdatedVer, false,
                         "v2 nuevo\nv2 mesa\n"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The next start may be one of a user who may only read the installation, as most users of a
// shared one are. It can take none of the steps; were it to run the command, every such start
// would run it again in the application's place until one that may change the installation came.
// It starts the application, and leaves the steps and the command to such a one.
TEST(NextVersionStepsLeft, ToAUserWhoMayOnlyReadTheInstallationStartTheApplication) {
  constexpr uid_t kReader = 41001;
  const fs::path base = fs::current_path() / "My App";
  const fs::path runs = fs::current_path() / "runs";
  for (fs::path folder = fs::current_path(); folder.has_relative_path();
       folder = folder.parent_path())
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
  Write_File(runs, "");
  fs::permissions(runs, fs::perms::all);
  Write_File(base / "objetos/kiv", fmt::format("#!/bin/sh\necho v2 \"$1\" >> {}\n", runs.native()));
  Write_File(base / "instead", fmt::format("#!/bin/sh\necho instead >> {}\n", runs.native()));
  for (const char* program : {"objetos/kiv", "instead"})
    fs::permissions(base / program, fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  Write_File(base / "objetos/cur.ver", "two\r\n");
  // As a launcher that was killed once the first run was over left it.
  Write_File(base / "objetos/abort.ver", fmt::format("\"{}\"\r\n", (base / "instead").native()));
  Write_File(base / "versions/applying.ver", "one\r\n");
  Write_File(base / "end.ver", "PENDIENTE\r\n");
  // The log is no part of the trial.
  fs::create_directories(base / "maestros/hoy");
  for (const char* folder : {"maestros", "maestros/hoy"})
    fs::permissions(base / folder, fs::perms::all, fs::perm_options::add);
  const fs::path place = fs::current_path() / "in-reader";
  fs::create_directories(place);
  fs::permissions(place, fs::perms::all);

  const auto start = [&](bool reader) {
    Command launcher{.program = test::System_Directory() / "runkiv",
                     .arguments = {"mesa", "ddir=" + (base / "objetos").native()},
                     .directory = place};
    if (reader) {
      launcher.arguments.insert(
          launcher.arguments.begin(),
          {fmt::format("--reuid={}", kReader), fmt::format("--regid={}", kReader), "--clear-groups",
           launcher.program.native()});
      launcher.program = "setpriv";
    }
    return test::Run_Command(std::move(launcher));
  };
  for (const std::string expected : {"v2 mesa\n", "v2 mesa\nv2 mesa\n"}) {
    EXPECT_EQ(start(/*reader=*/true).exitCode, 1);
    EXPECT_TRUE(Wait_Until([&] { return Read_File(runs) == expected; })) << Read_File(runs);
    EXPECT_TRUE(fs::exists(base / "versions/applying.ver"));
  }
  EXPECT_EQ(start(/*reader=*/false).exitCode, 1);
  EXPECT_TRUE(Wait_Until([&] { return Read_File(runs) == "v2 mesa\nv2 mesa\ninstead\n"; }))
      << Read_File(runs);
  EXPECT_TRUE(fs::exists(base / "objetos/updated.ver"));
  EXPECT_FALSE(fs::exists(base / "versions/applying.ver"));
}

}  // namespace
}  // namespace kiv::runkiv
