// A signal to the spreadsheet bridge goes on to the bridge that drives the office suite, which ends
// the suite that it started and removes its private profile. Runs a real, headless suite.
#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "faults/signals/exit_code.h"
#include "rz/export_queue/format/queue_record.h"
#include "support/locations.h"
#include "support/workbooks/workbooks.h"

namespace kiv {
namespace {

using test::Read_File;
using test::Wait_Until;

constexpr std::chrono::seconds kSuitePatience{150};

pid_t Child_Of(pid_t parent) {
  std::string children;
  for (const auto& thread : fs::directory_iterator(fmt::format("/proc/{}/task", parent))) {
    children += Read_File(thread.path() / "children");
  }
  return children.empty() ? 0 : std::stoi(children);
}

TEST(EndSignalBridges, EndTheSuiteAndRemoveItsProfile) {
  test::HandMadeBlock block("FIRST");
  block.Add(XL_CMD_VALUE, "A1", "x");
  fs::create_directory("temporary");
  test::Child bridge(
      {.program = test::System_Directory() / "qzexcel",
       .environment = {"XL_NMAP=FIRST", "QZ_LANGUAGE=2", "QZ_EXCEL_HIDDEN=1", "QZ_LOG_EXCEL=1",
                       "QZ_EXCEL_SAVE_FILE=hoja.xls", "LC_ALL=C.UTF-8", "XL_SHEET=T",
                       "QZ_USE_CALC=1", "TMPDIR=" + fs::absolute("temporary").string()}});
  ASSERT_TRUE(Wait_Until([&] { return block.Progress() == 2; }, kSuitePatience));
  const pid_t calcBridge = Child_Of(bridge.Handle().Id());
  const pid_t suite = Child_Of(Child_Of(calcBridge));
  ASSERT_NE(suite, 0);
  ASSERT_FALSE(fs::is_empty("temporary"));

  bridge.Handle().Signal(SIGTERM);
  EXPECT_EQ(test::Exit_Code_Of(bridge.Handle()), 128 + SIGTERM);
  EXPECT_FALSE(Process_Exists(calcBridge));
  EXPECT_TRUE(Wait_Until([&] { return !Process_Exists(suite); }));
  EXPECT_TRUE(fs::is_empty("temporary"));
  EXPECT_THAT(Read_File("qzexcel.log"), testing::HasSubstr("Stopped by a signal"));
  EXPECT_FALSE(fs::exists("hoja.ods"));
}

// A suite that never answers holds the bridge in its wait for the start; the signal ends that wait,
// with no box about a suite that could not be run, and the suite that was started goes too.
TEST(EndSignalBridges, EndTheWaitForASuiteThatDoesNotStart) {
  test::HandMadeBlock block("FIRST");
  block.Add(XL_CMD_VALUE, "A1", "x");
  fs::create_directories("mute/program");
  fs::create_directory_symlink("/usr/lib/libreoffice/program/types", "mute/types");
  {
    std::ofstream script("mute/soffice");
    script << "#!/bin/sh\necho $$ > " << fs::absolute("suite.pid").string() << "\nexec sleep 600\n";
  }
  fs::permissions("mute/soffice", fs::perms::owner_all);
  fs::create_directory("temporary");
  const char* path = std::getenv("PATH");
  test::Child bridge(
      {.program = test::System_Directory() / "qzexcel",
       .environment = {"XL_NMAP=FIRST", "QZ_LANGUAGE=2", "QZ_EXCEL_HIDDEN=1", "QZ_LOG_EXCEL=1",
                       "LC_ALL=C.UTF-8", "XL_SHEET=T", "QZ_USE_CALC=1", "DISPLAY",
                       "PATH=" + fs::absolute("mute").string() + ":" + (path ? path : ""),
                       "TMPDIR=" + fs::absolute("temporary").string()}});
  ASSERT_TRUE(Wait_Until([] { return !Read_File("suite.pid").empty(); }));
  const pid_t suite = std::stoi(Read_File("suite.pid"));

  bridge.Handle().Signal(SIGTERM);
  EXPECT_EQ(test::Exit_Code_Of(bridge.Handle()), 128 + SIGTERM);
  EXPECT_TRUE(Wait_Until([&] { return !Process_Exists(suite); }));
  EXPECT_TRUE(fs::is_empty("temporary"));
  const std::string log = Read_File("qzexcel.log");
  EXPECT_THAT(log, testing::HasSubstr("Stopped by a signal"));
  EXPECT_THAT(log + bridge.Errors(), testing::Not(testing::HasSubstr("could not be executed")));
}

}  // namespace
}  // namespace kiv
