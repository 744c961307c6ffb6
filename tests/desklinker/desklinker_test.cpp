/*
 * Runs the real desklinker again and again in one folder, "objetos", and judges it by its standard
 * error, the desktop entry it writes and the launches it causes. The single test is a chain: each
 * step adds the file whose absence the last run reported, then changes the shortcut that an
 * earlier run made, so the steps cannot be reordered. Paths are relative to the test's working
 * directory, which the fixture's runs share.
 */
#include <fmt/format.h>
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

  // A deque grows at its end without moving the children already in it.
  std::deque<test::Child> runs_;
};

TEST_F(Desklinker, ChecksTheInstallationThenCreatesAndRunsTheShortcut) {
  // The padding, the carriage return and the line without "=" must not keep "mesa" from being
  // read.
  Write_File("objetos/shortcut.cfg", " app_name =  mesa \r\nnonsense\n");
  EXPECT_THAT(Run(), HasSubstr("Runkiv.exe file does not exist"));
  test::Copy_Program("runkiv", "objetos/runkiv");
  // Appends its arguments, one line a launch, so "runs" counts the launches over the whole test.
  Write_File("objetos/kiv", "#!/bin/sh\necho \"$@\" >> ../runs\n");
  fs::permissions("objetos/kiv", fs::perms::owner_all);
  EXPECT_THAT(Run(), HasSubstr("mesa subdirectory does not exist"));
  Write_File("objetos/mesa/qzn.txt", "x M_CASTERVA y\r\nM_ARDESA");

  EXPECT_THAT(Run(), HasSubstr("It will create a shortcut"));
  EXPECT_TRUE(test::Wait_Until([] { return test::Read_File("runs") == "mesa\n"; }));
  const fs::path desktop = User_Shortcut_Folder(ShortcutFolder::Desktop);
  // The icon is read back even though the entry has no Icon line, as checked below.
  EXPECT_THAT(Read_Shortcut(desktop / "Kevra.desktop")->icon, testing::EndsWith("norlaxca.ico"));
  EXPECT_EQ(test::Run_Command(
                {.program = "desktop-file-validate", .arguments = {desktop / "Kevra.desktop"}})
                .exitCode,
            0);
  // The desktop is sent to no icon that is missing.
  const std::string objetos = fs::absolute("objetos").lexically_normal().native();
  EXPECT_THAT(test::Read_File(desktop / "Kevra.desktop"), testing::Not(HasSubstr("\nIcon=")));

  // With the icon in place, and a shortcut of the earlier form that is found again.
  Write_File("objetos/norlaxca.ico", "");
  // A shortcut that is found again is not created anew, so the old one has to go first.
  fs::remove(desktop / "Kevra.desktop");
  EXPECT_THAT(Run(), HasSubstr("It will create a shortcut"));
  EXPECT_THAT(test::Read_File(desktop / "Kevra.desktop"),
              HasSubstr(fmt::format("\nIcon={}/norlaxca.ico\n", objetos)));
  std::string windows;
  std::string escaped;
  // A backslash is itself escaped in a desktop entry: "/a/b" becomes "\a\b" in windows and
  // "\\a\\b" in escaped.
  for (const char c : objetos) {
    windows += c == '/' ? '\\' : c;
    escaped += c == '/' ? "\\\\" : std::string(1, c);
  }
  Write_File(
      desktop / "Kevra.desktop",
      fmt::format("[Desktop Entry]\nType=Application\nName=Kevra\nExec=\"{0}/runkiv\" "
                  "\"mesa\"\nPath={0}\nX-Kiv-Target={1}\\\\runkiv.exe\nX-Kiv-Arguments=mesa\n"
                  "X-Kiv-Directory={1}\n",
                  objetos, escaped));
  EXPECT_THAT(Run(), testing::Not(HasSubstr("It will create a shortcut")));
  // One line from each of the three runs that got past the checks.
  EXPECT_TRUE(test::Wait_Until([] { return test::Read_File("runs") == "mesa\nmesa\nmesa\n"; }));
  EXPECT_EQ(Read_Shortcut(desktop / "Kevra.desktop")->target, windows + "\\runkiv.exe");

  // Moved and renamed, the link is still recognised, and is reported by its Windows name.
  fs::create_directory(desktop / "old");
  fs::rename(desktop / "Kevra.desktop", desktop / "old/Mine.desktop");
  EXPECT_THAT(
      Run(),
      HasSubstr("There is the link (old\\Mine.lnk) and you want to execute the link (Kevra.lnk)"));
}

}  // namespace
}  // namespace kiv
