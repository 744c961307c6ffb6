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

  // Runs the launcher to its end, and then the power goes.
  void Run_Then_Cut_The_Power(std::vector<std::string> arguments, const std::string& typed = "",
                              bool starts = true) {
    Write_File("typed", typed);
    File input;
    input.Open("typed", O_RDONLY);
    arguments.push_back("DDIR=" + (base / "objetos").native());
    const test::Outcome outcome =
        test::Run_Command({.program = test::System_Directory() / "runkiv",
                           .arguments = arguments,
                           .environment = test::Unsynced_Renames("My App", "renames"),
                           .input = input.Get()});
    ASSERT_EQ(outcome.exitCode, 1) << outcome.errors;
    if (starts) {
      ASSERT_TRUE(Wait_Until([] { return !Read_File("runs").empty(); }));
    }
    const std::string unsynced = Read_File("renames");
    EXPECT_EQ(test::Take_Back_Unsynced_Renames("renames"), 0) << unsynced;
  }

  const fs::path base = fs::current_path() / "My App";
  const fs::path backsteps = base / "versions/backstep";
};

TEST_F(LauncherPowerCut, KeepsEveryNameOfAnUpdate) {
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

  Run_Then_Cut_The_Power({"Mesa"});
  EXPECT_EQ(Differences("new", base / "objetos"), "");
  EXPECT_TRUE(fs::exists(backsteps / "backstep2/earlier"));
  EXPECT_FALSE(fs::exists(backsteps / "backstep1"));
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
