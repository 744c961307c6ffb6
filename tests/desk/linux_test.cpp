// What the desk says about the machine it runs on: Linux paths and the versions that really run.
#include <gmock/gmock.h>
#include <signal.h>

#include "builder/builtins.h"
#include "desk/closing_job.h"
#include "desk/sample_desk.h"
#include "platform/code_page.h"
#include "support/locations.h"

namespace kiv {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

TEST(Linux, TheCrashBoxShowsLinuxPathsAndTheVersionsThatRun) {
  test::SampleDesk desk;
  const pid_t mesa = desk.DeskProcess();
  ASSERT_NE(mesa, 0);
  ASSERT_EQ(kill(mesa, SIGSEGV), 0);
  // The box waits for the dump, which a sanitized desk writes slowly on a busy machine.
  desk.Desktop().AwaitWindow("Error", std::chrono::minutes(3));
  const std::string log = To_Utf8(test::Read_File(desk.Directory() / "qz.log"));
  // The desk speaks Spanish, but the block of versions is made while the program starts.
  const size_t start = log.find("error fatal");
  ASSERT_NE(start, log.npos) << log;
  EXPECT_THAT(
      log.substr(start),
      AllOf(ContainsRegex("\n(Module|Módulo): /[^\n\\\\]*/kiv\n"),
            ContainsRegex(
                "\n(Versions|Versiones): KIV [^\n]*, Linux [^\n]*, glibc [0-9.]+, Qt [0-9.]+\n"),
            Not(ContainsRegex("Unknown|Desconocido"))));
}

// A program that hands the path on, or starts it again, gets one that Linux can open.
TEST(Linux, ThePathOfTheRunningSystemIsALinuxPath) {
  const std::vector<std::string> printed = test::Printed([](builder::Code& code) {
    code.Print(builder::Builtin(builder::Fn::RecuperarVariable, {"QZEXECPROG"}));
  });
  EXPECT_THAT(printed, testing::ElementsAre(fs::canonical(test::System_Directory() / "kiv")));
}

// A session without XDG_RUNTIME_DIR, such as a login over ssh or a container's, sees no warning of
// the toolkit's, with a display and without one.
TEST(Linux, ASessionWithoutARuntimeFolderSeesNoWarning) {
  test::Remove_Variable("XDG_RUNTIME_DIR");
  {
    test::SampleDesk desk;
    desk.TypeInto("Mesa de renta fija", {"key", "alt+m", "s"});
    desk.TypeInto("Terminar la mesa", {"key", "alt+t"});
    const test::Outcome outcome = desk.Finish();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_THAT(outcome.output + outcome.errors, Not(HasSubstr("XDG_RUNTIME_DIR")));
  }
  const test::Installation installation;
  test::Add_Closing_Job(installation.Directory());
  const test::Outcome report =
      test::Run_Command({.program = test::Source_Directory() / "tools/run-sample",
                         .arguments = {installation.Directory()},
                         .environment = {"DDIR=" + installation.Directory().string()}});
  EXPECT_EQ(report.exitCode, 0) << report.errors;
  EXPECT_THAT(report.output, HasSubstr("end-of-day report"));
  EXPECT_THAT(report.errors, Not(HasSubstr("XDG_RUNTIME_DIR")));
}

}  // namespace
}  // namespace kiv
