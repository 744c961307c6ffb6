#include <gmock/gmock.h>

#include "platform/shortcut.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv {
namespace {

using test::Write_File;
using testing::HasSubstr;

class Desklinker : public testing::Test {
 protected:
  // It is kept until the test ends, and with it what it started.
  std::string Run() {
    return runs_
        .emplace_back(
            Command{.program = test::System_Directory() / "desklinker", .directory = "objetos"})
        .Finish()
        .errors;
  }

  std::deque<test::Child> runs_;
};

TEST_F(Desklinker, ChecksTheInstallationThenCreatesAndRunsTheShortcut) {
  Write_File("objetos/shortcut.cfg", " app_name =  mesa \r\nnonsense\n");
  EXPECT_THAT(Run(), HasSubstr("Runkiv.exe file does not exist"));
  test::Copy_Program("runkiv", "objetos/runkiv");
  Write_File("objetos/kiv", "#!/bin/sh\necho \"$@\" >> ../runs\n");
  fs::permissions("objetos/kiv", fs::perms::owner_all);
  EXPECT_THAT(Run(), HasSubstr("mesa subdirectory does not exist"));
  Write_File("objetos/mesa/qzn.txt", "x M_CASTERVA y\r\nM_ARDESA");

  EXPECT_THAT(Run(), HasSubstr("It will create a shortcut"));
  EXPECT_TRUE(test::Wait_Until([] { return test::Read_File("runs") == "mesa\n"; }));
  const fs::path desktop = User_Shortcut_Folder(ShortcutFolder::Desktop);
  EXPECT_THAT(Read_Shortcut(desktop / "Kevra.desktop")->icon, testing::EndsWith("norlaxca.ico"));
  EXPECT_EQ(test::Run_Command(
                {.program = "desktop-file-validate", .arguments = {desktop / "Kevra.desktop"}})
                .exitCode,
            0);

  fs::create_directory(desktop / "old");
  fs::rename(desktop / "Kevra.desktop", desktop / "old/Mine.desktop");
  EXPECT_THAT(
      Run(),
      HasSubstr("There is the link (old\\Mine.lnk) and you want to execute the link (Kevra.lnk)"));
}

}  // namespace
}  // namespace kiv
