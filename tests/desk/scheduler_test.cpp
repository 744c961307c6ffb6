// The sample desk started and stopped by the scheduler, with the schedule that the operators'
// page gives.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "desk/sample_desk.h"
#include "platform/instance_lock.h"
#include "qz/base/schedules/daemon_settings.h"
#include "support/locations.h"

namespace kiv {
namespace {

using daemon_settings::Key;
using daemon_settings::Write_Text;

// The sample names no instance, so the daemon knows the desk by its main window's title alone.
constexpr const char* kDesk = "Mesa de renta fija";

// The children of the process that have ended and that it has not collected.
int Zombies_Of(pid_t parent) {
  int zombies = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (!std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::ifstream file(entry.path() / "stat");
    std::string status;
    // The process may be gone by now.
    if (!std::getline(file, status)) continue;
    // The state and the parent follow the name, which is in parentheses and may hold some itself.
    const size_t nameEnd = status.rfind(") ");
    if (nameEnd == status.npos) continue;
    std::istringstream fields(status.substr(nameEnd + 2));
    char state = 0;
    pid_t parentId = 0;
    fields >> state >> parentId;
    if (parentId == parent && state == 'Z') ++zombies;
  }
  return zombies;
}

// What a test runs from its installation works there, never in the build's folder that all tests
// share, even the programs that learn their folder from where they lie; and what the scheduler
// shows of itself is where it lies. It logs in its own folder, not in the launcher's maestros/hoy
// beside it, as the operators' page says.
TEST(InstalledPrograms, TheSchedulerStartedFromAnInstallationWorksInIt) {
  const test::Installation installation;
  const std::string folder = installation.Directory();
  const fs::path launcherLogs = installation.Directory().parent_path() / "maestros/hoy";
  fs::create_directories(launcherLogs);
  const test::Outcome outcome =
      test::Run_Command({.program = installation / "kivd",
                         .arguments = {"T", "09:00", kDesk, folder, folder + "/runkiv", "mesa"},
                         .environment = {"DISPLAY", "QT_QPA_PLATFORM"}});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  // What restarts it at log-in names it by its Linux path too.
  EXPECT_THAT(outcome.errors,
              testing::HasSubstr("= " + folder + "/kivd R 00:00 \"" + std::string(kDesk) + "\"\n"));
  EXPECT_THAT(test::Read_File(installation / "kivd.log"),
              testing::HasSubstr("Directory:" + folder + "\n"));
  EXPECT_FALSE(fs::exists(launcherLogs / "kivd.log"));
}

class Scheduler : public testing::Test {
 protected:
  Scheduler() { fs::copy(test::System_Directory() / "mesa", installation_ / "mesa"); }

  std::vector<std::string> Environment() const {
    return {desktop_.Setting(), "QT_QPA_PLATFORM", "DDIR=" + installation_.Directory().string()};
  }

  test::Child Kivd(std::vector<std::string> arguments) const {
    return test::Child({.program = installation_ / "kivd",
                        .arguments = std::move(arguments),
                        .environment = Environment()});
  }

  std::string Log() const { return test::Read_File(installation_ / "kivd.log"); }

  const test::XDesktop desktop_;
  const test::Installation installation_;
};

// The line of the operators' page that defines the sample desk's schedule, as written there.
std::string Operations_Schedule_Line() {
  std::istringstream page(test::Read_File(test::Source_Directory() / "docs/operations.md"));
  constexpr std::string_view kIndent = "    ";
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(std::string(kIndent) + "./kivd N ")) return line.substr(kIndent.size());
  }
  return {};
}

// The event that a schedule of one event makes current, whatever the day, as if its time had come.
void Make_Current(const std::string& event) {
  daemon_settings::Write_Text(Key(kDesk), "StartTime", event);
  daemon_settings::Write_Text(Key(kDesk), "LastExecutedFlag", "-1");
}

TEST_F(Scheduler, StartsTheDeskAndStopsItAtItsDownTimeLeavingNoEndedChild) {
  // As the operators' page writes it, in the system directory, on a port that is free here.
  std::string definitionLine = Operations_Schedule_Line();
  ASSERT_TRUE(definitionLine.ends_with(" &")) << definitionLine;
  definitionLine.resize(definitionLine.size() - 2);
  constexpr std::string_view kPort = "47611";
  const size_t port = definitionLine.find(kPort);
  ASSERT_NE(port, definitionLine.npos) << definitionLine;
  definitionLine.replace(port, kPort.size(), std::to_string(test::Free_Port()));
  {
    test::Child definition({.program = "/bin/sh",
                            .arguments = {"-c", "exec " + definitionLine},
                            .directory = installation_.Directory(),
                            .environment = Environment()});
    ASSERT_TRUE(test::Wait_Until([] {
      return Instance_Exists(daemon_settings::Running_Flag(kDesk));
    })) << definition.Errors();
  }
  // A restarted daemon goes on from the registry, and acts on the current event at once.
  Make_Current("up=domingo/00:00");
  test::Child daemon = Kivd({"R", "00:00", kDesk});
  const pid_t daemonId = daemon.Handle().Id();
  ASSERT_TRUE(test::Wait_Until([&] { return !desktop_.FindWindow(kDesk).empty(); }))
      << Log() << test::Read_File(installation_ / "../maestros/hoy/qz.log");
  EXPECT_TRUE(test::Wait_Until([&] { return Zombies_Of(daemonId) == 0; })) << Log();

  // It acts at its next minute.
  Make_Current("down=domingo/00:00");
  constexpr std::chrono::seconds kNextMinute{90};
  EXPECT_TRUE(test::Wait_Until([&] { return desktop_.FindWindow(kDesk).empty(); }, kNextMinute))
      << Log();
  EXPECT_THAT(Log(), testing::HasSubstr("Yes, it is"));
  EXPECT_TRUE(test::Wait_Until([&] { return Zombies_Of(daemonId) == 0; })) << Log();
}

}  // namespace
}  // namespace kiv
