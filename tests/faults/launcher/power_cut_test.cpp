// A power cut after the launcher has put an update or a rollback in place takes back none of it:
// every folder whose names its renames changed reached the disk before it went on.
#include <gmock/gmock.h>

#include "faults/launcher/installed_trees.h"
#include "runkiv/rollback.h"
#include "support/children.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Wait_Until;
using test::Write_File;

class LauncherPowerCut : public testing::Test {
 protected:
  LauncherPowerCut() {
    test::Set_Variable("QZ_BACKSTEP_KEY", "support");
    Write_File(base / "objetos/kiv", Program_Text("v1"));
    fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
    Write_File(base / "objetos/cur.ver", "one\r\n");
    Write_File(base / "objetos/mesa/a.fed", "old a");
    Write_File(backsteps / "backstep1/earlier", "");
    // The log's folder is no part of a version.
    fs::create_directories(base / "maestros/hoy");
  }

  // Runs the launcher to its end, on a disk that also fails as `failing` says.
  test::Outcome Run(std::vector<std::string> arguments, const std::string& typed = "",
                    const std::vector<std::string>& failing = {}) {
    Write_File("typed", typed);
    File input;
    input.Open("typed", O_RDONLY);
    arguments.push_back("DDIR=" + (base / "objetos").native());
    return test::Run_Command(
        {.program = test::System_Directory() / "runkiv",
         .arguments = arguments,
         .environment = test::Joined(test::Unsynced_Renames("My App", "renames"), failing),
         .input = input.Get()});
  }

  // Runs the launcher to its end, and then the power goes.
  void Run_Then_Cut_The_Power(std::vector<std::string> arguments, const std::string& typed = "",
                              bool starts = true) {
    const test::Outcome outcome = Run(std::move(arguments), typed);
    ASSERT_EQ(outcome.exitCode, 1) << outcome.errors;
    if (starts) {
      ASSERT_TRUE(Wait_Until([] { return !Read_File("runs").empty(); }));
    }
    const std::string unsynced = Read_File("renames");
    EXPECT_EQ(test::Take_Back_Unsynced_Renames("renames"), 0) << unsynced;
  }

  // An update of a.fed and kiv that brings a folder of its own; "new" holds the tree it makes.
  fs::path Place_Update() {
    const fs::path update = base / "versions/one/mesa";
    Write_File(update / "objetos/kiv", Program_Text("v2"));
    Write_File(update / "objetos/cur.ver", "two\r\n");
    Write_File(update / "objetos/mesa/a.fed", "new a");
    Write_File(update / "objetos/mesa/nuevo/b.fed", "new b");
    Write_File(update / "objetos/zz.fed", "new zz");
    fs::copy(base / "objetos", "new", fs::copy_options::recursive);
    fs::copy(update / "objetos", "new",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Write_File(update / "do.copy", "ACTUALIZA");
    return update;
  }

  // Installs the update where a folder whose path holds the text cannot be synced, then the power
  // goes, and the next start runs on a sound disk. `putBack`: whether the earlier version could be
  // put back with every name on the disk, and so runs.
  void Install_Where_A_Folder_Cannot_Be_Synced(const char* folder, bool putBack) {
    Place_Update();
    fs::copy(base / "objetos", "earlier", fs::copy_options::recursive);

    const test::Outcome failed = Run({"Mesa"}, "", test::Unsyncable_Folders(folder));
    EXPECT_EQ(failed.exitCode, 1) << failed.errors;
    if (putBack) {
      ASSERT_TRUE(Wait_Until([] { return !Read_File("runs").empty(); }));
    }
    EXPECT_EQ(Read_File("runs"), putBack ? "v1 mesa\n" : "");
    EXPECT_EQ(Differences("earlier", base / "objetos"), "");
    EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"),
                testing::HasSubstr("Error al sincronizar el directorio. [Error = 1117]"));
    test::Take_Back_Unsynced_Renames("renames");

    fs::remove("runs");
    const test::Outcome next = Run({"Mesa"});
    EXPECT_EQ(next.exitCode, 1) << next.errors;
    ASSERT_TRUE(Wait_Until([] { return !Read_File("runs").empty(); }));
    EXPECT_EQ(Read_File("runs"), "v2 mesa\n");
    EXPECT_EQ(Differences("new", base / "objetos"), "");
  }

  const fs::path base = fs::current_path() / "My App";
  const fs::path backsteps = base / "versions/backstep";
};

TEST_F(LauncherPowerCut, KeepsEveryNameOfAnUpdate) {
  Place_Update();
  Run_Then_Cut_The_Power({"Mesa"});
  EXPECT_EQ(Differences("new", base / "objetos"), "");
  EXPECT_TRUE(fs::exists(backsteps / "backstep2/earlier"));
  EXPECT_FALSE(fs::exists(backsteps / "backstep1"));
}

// Where a folder whose names the update changed cannot be synced, the update is not kept: a power
// cut could take back some of its names, and leave the installation half one version and half the
// other. Put back, it is tried again at the next start, which on a sound disk installs it whole.
// Here the folder is one that the update brings, and the earlier version runs meanwhile.
TEST_F(LauncherPowerCut, KeepsNoUpdateWhoseNewFolderCannotBeSynced) {
  Install_Where_A_Folder_Cannot_Be_Synced("App/objetos/mesa/nuevo", /*putBack=*/true);
}

// Here the putting back changes the folder too, and nothing runs until a start has put it back.
TEST_F(LauncherPowerCut, RunsNothingOverAnUpdateThatCannotBePutBackOnTheDisk) {
  Install_Where_A_Folder_Cannot_Be_Synced("App/objetos/mesa", /*putBack=*/false);
}

TEST_F(LauncherPowerCut, KeepsEveryNameOfARollback) {
  Write_File(backsteps / "backstep1/objetos/kiv", Program_Text("v0"));
  Write_File(backsteps / "backstep2/older", "");
  Write_File(base / "objetos/mesa/nuevo/b.fed", "new b");
  Write_File(backsteps / "backstep1/bsnews",
             Program_Path(base / "objetos/mesa/nuevo/b.fed") + "\n");
  fs::copy(base / "objetos", "restored", fs::copy_options::recursive);
  fs::remove_all("restored/mesa/nuevo");
  Write_File("restored/kiv", Program_Text("v0"));

  Run_Then_Cut_The_Power({"Mesa", "/U"}, Access_Code(std::time(nullptr)) + "\n" +
                                             Access_Code(std::time(nullptr) + 3600) + "\n");
  EXPECT_EQ(Differences("restored", base / "objetos"), "");
  EXPECT_TRUE(fs::exists(backsteps / "backstep1/older"));
  EXPECT_FALSE(fs::exists(backsteps / "backstep2"));
}

// A rollback that fails on a folder where a file should be put back is undone at once. The file
// that it had set aside goes back into the folder that it had removed, which must reach the disk
// too.
TEST_F(LauncherPowerCut, KeepsEveryNameOfAFailedRollbackThatWasUndone) {
  Write_File(backsteps / "backstep1/objetos/kiv", Program_Text("v0"));
  Write_File(backsteps / "backstep1/objetos/zz/blocked", "");
  Write_File(base / "objetos/zz/blocked/inside", "");
  Write_File(base / "objetos/mesa/nuevo/b.fed", "new b");
  Write_File(backsteps / "backstep1/bsnews",
             Program_Path(base / "objetos/mesa/nuevo/b.fed") + "\n");
  fs::copy(base / "objetos", "before", fs::copy_options::recursive);

  Run_Then_Cut_The_Power(
      {"Mesa", "/U"},
      Access_Code(std::time(nullptr)) + "\n" + Access_Code(std::time(nullptr) + 3600) + "\n",
      /*starts=*/false);
  EXPECT_EQ(Differences("before", base / "objetos"), "");
  EXPECT_TRUE(fs::exists(backsteps / "backstep1/earlier"));
}

}  // namespace
}  // namespace kiv::runkiv
