// The workbook that the desk hands to the user's spreadsheet program, and what is left of it.
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "desk/sample_desk.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/workbooks/workbooks.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

// A viewer that notes what it was asked to open, and lets go of it at once.
fs::path Install_Viewer(const fs::path& folder, const fs::path& opened) {
  test::Write_File(folder / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + opened.string() + "'\n");
  fs::permissions(folder / "xdg-open", fs::perms::owner_all);
  return folder;
}

// A viewer that talks on both of its streams, as the office suite does while it starts.
fs::path Install_Talking_Viewer(const fs::path& folder, const fs::path& opened) {
  test::Write_File(folder / "xdg-open",
                   "#!/bin/sh\necho \"viewer says: $1\"\n"
                   "echo 'viewer warns: java may not function' >&2\n"
                   "echo \"$1\" >> '" +
                       opened.string() + "'\n");
  fs::permissions(folder / "xdg-open", fs::perms::owner_all);
  return folder;
}

// A viewer that holds what it was asked to open until the file "release" appears in its folder, or
// the folder goes.
fs::path Install_Holding_Viewer(const fs::path& folder, const fs::path& opened) {
  const std::string release = (folder / "release").string();
  test::Write_File(folder / "xdg-open",
                   "#!/bin/sh\n( exec 3<\"$1\"; until [ -e '" + release + "' ] || [ ! -d '" +
                       folder.string() +
                       "' ]; do sleep 0.1; done ) </dev/null >/dev/null 2>&1 &\n" +
                       "echo \"$1\" >> '" + opened.string() + "'\n");
  fs::permissions(folder / "xdg-open", fs::perms::owner_all);
  return folder;
}

// A desktop's opener as it first meets the workbook: it looks into the file for its type and lets
// go, and the viewer that it starts takes the file only once it is up, seconds later on its first
// start. `opened` notes the workbook if it was still there for the viewer.
fs::path Install_Slow_Viewer(const fs::path& folder, const fs::path& opened) {
  test::Write_File(folder / "xdg-open",
                   "#!/bin/sh\n( exec 3<\"$1\"; sleep 0.8 )\nsleep 2.5\n"
                   "[ -e \"$1\" ] && echo \"$1\" >> '" +
                       opened.string() + "'\n");
  fs::permissions(folder / "xdg-open", fs::perms::owner_all);
  return folder;
}

// "export-<bridge>-XXXXXX.xlsx"
pid_t Bridge_Of(const fs::path& workbook) {
  const std::string name = workbook.filename().string();
  return std::stoi(name.substr(name.find('-') + 1));
}

fs::path Left_Workbook(const std::string& name, bool old) {
  const fs::path file = Temporary_Directory() / name;
  test::Write_File(file, "PK");
  if (old) fs::last_write_time(file, fs::file_time_type::clock::now() - 10min);
  return file;
}

// The desk with the viewer first in its path, and the settings given.
std::vector<std::string> With_Viewer(const fs::path& viewer,
                                     std::vector<std::string> settings = {}) {
  settings.push_back("PATH=" + viewer.string() + ":" + std::getenv("PATH"));
  settings.push_back("LC_ALL=C.UTF-8");
  return settings;
}

// Books a trade and sends the book of trades to the viewer, which notes the workbook in `opened`.
fs::path Export_A_Trade(test::SampleDesk& desk, const fs::path& opened) {
  desk.TypeInto("Mesa de renta fija", {"key", "F2"});
  desk.TypeInto("Nueva operaci.*", {"type", "BTP0933\tV\t1000\t\t02032026\t\tfondo\r"});
  desk.TypeInto("Mesa de renta fija", {"key", "alt+i", "o"});
  if (!test::Wait_Until([&] { return !test::Read_File(opened).empty(); })) {
    throw std::runtime_error("the viewer was handed no workbook");
  }
  const std::string noted = test::Read_File(opened);
  return noted.substr(0, noted.find('\n'));
}

// Columns wide enough for what they hold, dates in the desk's own order, and amounts grouped.
TEST(Workbook, TheBookOfTradesOpensReadable) {
  test::SampleDesk desk(test::Hidden_Export("libro.xls").environment);
  desk.TypeInto("Mesa de renta fija", {"key", "F2"});
  desk.TypeInto("Nueva operaci.*", {"type", "BTP0933\tV\t1000000\t\t02032026\t\tfondo\r"});
  desk.TypeInto("Mesa de renta fija", {"key", "alt+i", "o"});
  const fs::path workbook = desk.Directory() / "libro.xlsx";
  ASSERT_TRUE(test::Wait_Until([&] { return fs::exists(workbook); }));
  if (const char* folder = std::getenv("KIV_SCREENSHOTS")) {
    const fs::path pdf = test::Convert_Workbook(workbook, "pdf");
    test::Run_Command(
        {"pdftoppm", {"-png", "-r", "80", "-singlefile", pdf, fs::path(folder) / "libro"}});
  }

  const test::SheetFacts sheet = test::Read_Workbook(workbook);
  EXPECT_EQ(sheet.at("B2"), "d 2026-03-02 00:00:00");
  EXPECT_EQ(sheet.at("format B2"), "dd/mm/yyyy");
  EXPECT_EQ(sheet.at("E2"), "n 1000000");
  EXPECT_EQ(sheet.at("format E2"), "#,##0");
  EXPECT_EQ(sheet.at("format F2"), "0.000");
  // At the workbook's font, a character of width takes a digit.
  const std::pair<const char*, int> widest[] = {{"A", 4},  {"B", 10}, {"C", 9}, {"D", 4},
                                                {"E", 11}, {"F", 7},  {"G", 6}, {"H", 12}};
  for (const auto& [column, characters] : widest) {
    ASSERT_TRUE(sheet.contains(std::string("width ") + column)) << column;
    EXPECT_GE(std::stoi(sheet.at(std::string("width ") + column)), characters) << column;
  }
}

// What the viewer says is not the trader's business: it goes to the bridge's log when there is one,
// as with QZ_LOG_EXCEL, and nowhere when there is none, as on `make run`.
TEST(Workbook, TheViewerSpeaksToTheBridgesLogAndNotToTheDesksTerminal) {
  for (const bool logged : {true, false}) {
    SCOPED_TRACE(logged ? "with the bridge's log" : "without it");
    const test::TempDirectory tools;
    const fs::path opened = tools / "opened";
    const fs::path viewer = Install_Talking_Viewer(tools.Path(), opened);
    test::SampleDesk desk(With_Viewer(viewer, {logged ? "QZ_LOG_EXCEL=1" : "QZ_LOG_EXCEL"}));
    Export_A_Trade(desk, opened);
    desk.TypeInto("Mesa de renta fija", {"key", "alt+m", "s"});
    desk.TypeInto("Terminar la mesa", {"key", "alt+t"});
    const test::Outcome outcome = desk.Finish();
    EXPECT_THAT(outcome.output + outcome.errors, testing::Not(testing::HasSubstr("viewer")));
    if (!logged) continue;
    const std::string log = test::Read_File(desk.Directory() / "qzexcel.log");
    EXPECT_THAT(log, testing::HasSubstr("viewer says: "));
    EXPECT_THAT(log, testing::HasSubstr("viewer warns: java may not function"));
  }
}

TEST(Workbook, TheNextExportRemovesWhatEndedBridgesLeftUnlessAViewerHoldsIt) {
  test::Child ended({.program = "true"});
  const std::string gone = std::to_string(ended.Handle().Id());
  ended.Finish();
  const fs::path leftOver = Left_Workbook("export-" + gone + "-aaaaaa.xlsx", true);
  const fs::path olderName = Left_Workbook("export-bbbbbb.xlsx", true);
  const fs::path held = Left_Workbook("export-" + gone + "-cccccc.xlsx", true);
  test::Write_File(held.parent_path() / (".~lock." + held.filename().string() + "#"), "user");
  // Its viewer may not have come to it yet.
  const fs::path fresh = Left_Workbook("export-" + gone + "-dddddd.xlsx", false);

  const test::TempDirectory tools;
  const fs::path opened = tools / "opened";
  const fs::path viewer = Install_Viewer(tools.Path(), opened);
  test::SampleDesk desk(With_Viewer(viewer));
  const fs::path handed = Export_A_Trade(desk, opened);

  // The one just handed over stays for the viewer.
  EXPECT_EQ(handed.parent_path(), Temporary_Directory());
  EXPECT_TRUE(fs::exists(handed));
  EXPECT_FALSE(fs::exists(leftOver));
  EXPECT_FALSE(fs::exists(olderName));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(fresh));
}

// A program that keeps the file open names it by its real path, which a temporary folder reached
// through a link does not show.
TEST(Workbook, AWorkbookHeldOpenIsKeptWhenTheTemporaryFolderIsALink) {
  test::Child ended({.program = "true"});
  const std::string gone = std::to_string(ended.Handle().Id());
  ended.Finish();
  const fs::path held = Left_Workbook("export-" + gone + "-eeeeee.xlsx", true);
  const std::ifstream holding(held);
  ASSERT_TRUE(holding.is_open());
  const fs::path link = Temporary_Directory().parent_path() / "tmp-link";
  fs::create_directory_symlink(Temporary_Directory(), link);

  const test::TempDirectory tools;
  const fs::path opened = tools / "opened";
  const fs::path viewer = Install_Viewer(tools.Path(), opened);
  test::SampleDesk desk(With_Viewer(viewer, {"TMPDIR=" + link.string()}));
  EXPECT_EQ(Export_A_Trade(desk, opened).parent_path(), link);
  EXPECT_TRUE(fs::exists(held));
}

TEST(Workbook, AViewedWorkbookOutlivesItsBridgeUntilTheViewerLetsGoOfIt) {
  const test::TempDirectory tools;
  const fs::path opened = tools / "opened";
  const fs::path viewer = Install_Holding_Viewer(tools.Path(), opened);
  test::SampleDesk desk(With_Viewer(viewer));
  const fs::path handed = Export_A_Trade(desk, opened);

  ASSERT_TRUE(test::Wait_Until([&] { return !Process_Exists(Bridge_Of(handed)); }));
  EXPECT_TRUE(fs::exists(handed));
  test::Write_File(tools / "release", "");
  EXPECT_TRUE(test::Wait_Until([&] { return !fs::exists(handed); }));
}

// What looks into the workbook for a moment has not taken it: the workbook waits for the viewer.
TEST(Workbook, AWorkbookThatTheDesktopOnlyLookedIntoWaitsForItsViewer) {
  const test::TempDirectory tools;
  const fs::path opened = tools / "opened";
  const fs::path viewer = Install_Slow_Viewer(tools.Path(), opened);
  test::SampleDesk desk(With_Viewer(viewer));
  EXPECT_NO_THROW(Export_A_Trade(desk, opened));
}

}  // namespace
}  // namespace kiv
