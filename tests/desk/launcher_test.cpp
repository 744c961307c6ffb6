// The launcher as its user first sees it.
#include <gmock/gmock.h>

#include <sstream>

#include "desk/sample_desk.h"
#include "platform/shortcut.h"
#include "support/locations.h"

namespace kiv {
namespace {

int Width_Of(const test::XDesktop& desktop, const std::string& window) {
  std::istringstream lines(desktop.Run("xwininfo", {"-id", window}));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Width:") != line.npos) return std::stoi(line.substr(line.find(':') + 1));
  }
  return 0;
}

// For its first two seconds the launcher waits for the key that asks for a rollback, in a window
// of its own. The window manager puts its title and its buttons in the frame's title bar.
TEST(Launcher, ItsFirstWindowIsWideEnoughForItsTitle) {
  const test::XDesktop desktop;
  const test::Installation installation;
  test::Child launcher({.program = installation / "runkiv",
                        .arguments = {"RQZ_NO_FED", "mesa"},
                        .directory = installation.Directory(),
                        .environment = {desktop.Setting(), "QT_QPA_PLATFORM",
                                        "DDIR=" + installation.Directory().string()}});
  std::string window;
  ASSERT_TRUE(test::Wait_Until([&] { return !(window = desktop.FindWindow("Runkiv")).empty(); }))
      << launcher.Output() << launcher.Errors();
  const std::string frame = desktop.FrameOf(window);
  test::Keep_Picture(desktop.Capture(frame), "launcher-first-window");
  // The title, the three buttons and the room between them.
  constexpr int kTitleBar = 200;
  EXPECT_GE(Width_Of(desktop, frame), kTitleBar);
}

// The commands that the readme gives for the desktop shortcut of the sample, as written there, from
// the system directory that its first command enters.
std::string Readme_Shortcut_Steps() {
  std::istringstream readme(test::Read_File(test::Source_Directory() / "README.md"));
  std::string steps;
  bool inBlock = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.find("`desklinker` puts a shortcut") != line.npos) inBlock = true;
    if (!inBlock) continue;
    if (line.starts_with("    ")) {
      steps += line.substr(4) + '\n';
    } else if (!steps.empty()) {
      break;
    }
  }
  return steps;
}

// As the readme has it: what desklinker reads, for the sample, beside the programs.
TEST(Launcher, TheDesktopShortcutOfTheSampleIsMadeAsTheReadmeSays) {
  const test::Installation installation;
  fs::copy(test::System_Directory() / "mesa", installation / "mesa");
  std::string steps = Readme_Shortcut_Steps();
  constexpr std::string_view kIntoTheSystem = "cd ~/mesa/objetos\n";
  ASSERT_TRUE(steps.starts_with(kIntoTheSystem)) << steps;
  steps.erase(0, kIntoTheSystem.size());
  ASSERT_THAT(steps, testing::EndsWith("./desklinker\n"));
  // The shortcut starts the application through the launcher, which outlives desklinker: a stand-in
  // for the run-time says when it has been started, so that nothing runs on once the test is over.
  fs::remove(installation / "kiv");
  test::Write_File(installation / "kiv", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/runs\"\n");
  fs::permissions(installation / "kiv", fs::perms::owner_all);
  const test::Outcome outcome = test::Run_Command({.program = "/bin/sh",
                                                   .arguments = {"-ec", steps},
                                                   .directory = installation.Directory(),
                                                   .environment = {"RQZ_NO_FED=1"}});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_THAT(outcome.errors, testing::Not(testing::HasSubstr("does not exist")));
  const fs::path shortcut =
      User_Shortcut_Folder(ShortcutFolder::Desktop) / "Mesa de renta fija.desktop";
  ASSERT_TRUE(fs::exists(shortcut)) << outcome.errors;
  EXPECT_THAT(test::Read_File(shortcut),
              testing::HasSubstr("Exec=\"" + (installation / "runkiv").string() + "\" \"mesa\"\n"));
  EXPECT_TRUE(test::Wait_Until([&] { return test::Read_File(installation / "runs") == "mesa\n"; }))
      << test::Read_File(installation / "../maestros/hoy/qz.log");
}

}  // namespace
}  // namespace kiv
