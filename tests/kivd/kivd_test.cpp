#include <gmock/gmock.h>
#include <unistd.h>

#include <future>

#include "kivd/daemon.h"
#include "kivd/tokens.h"
#include "platform/shortcut.h"
#include "platform/window_channel.h"
#include "qz/base/schedules/daemon_settings.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv::kivd {
namespace {

using daemon_settings::Key;
using daemon_settings::Read_Text;
using test::Read_File;
using test::Wait_Until;
using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

// 1 January 2024 was a Monday.
std::time_t January(int day, int hour, int minute = 0) {
  std::tm time{.tm_min = minute, .tm_hour = hour, .tm_mday = day, .tm_year = 124, .tm_isdst = -1};
  return std::mktime(&time);
}

TEST(Schedule, FindsTheLatestEvent) {
  using enum EventKind;
  constexpr int kDay = 24 * 60;
  const std::tuple<const char*, std::time_t, EventKind, int> cases[] = {
      {"09:00", January(6, 12), Up, 4 * kDay + 9 * 60},
      {"up=lunes/08:00 down=viernes/1800", January(3, 0), Up, 8 * 60},
      {"up=lunes/08:00;down=viernes/1800", January(5, 18), Down, 4 * kDay + 18 * 60},
      {"up=lunes/08:00 down=monday/08:00", January(2, 0), Down, 8 * 60},
      {"up=viernes/24:00", January(6, 1), Up, 5 * kDay},
      {"up=mi/23:58", January(1, 0, 1), Up, 365 * kDay - 2},
  };
  for (const auto& [schedule, now, kind, occurrence] : cases) {
    const Evaluation evaluation = Evaluate_Schedule(schedule, false, now);
    EXPECT_EQ(evaluation.kind, kind) << schedule;
    EXPECT_EQ(evaluation.occurrence, occurrence) << schedule;
  }
  EXPECT_EQ(Evaluate_Schedule("09:00", true, January(6, 12)).occurrence, 5 * kDay + 9 * 60);
  EXPECT_EQ(Evaluate_Schedule("09:00 stop", true, January(6, 12)).kind, None);
  for (const char* bad : {"down=twesday/23:00", "up=lunes", "25:00", "9"}) {
    EXPECT_EQ(Evaluate_Schedule(bad, false, January(1, 0)).badToken, bad);
  }
}

TEST(Parameters, TakesAWholeLineOrOneTokenPerArgument) {
  const std::string line[] = {R"(ao,09:00 'say "hi"' `a dir`;prog  "x y" )"};
  const auto parsed = Parse_Daemon_Command_Line(line);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->KeptSwitches(), "AO");
  EXPECT_EQ(parsed->startDirectory, "a dir");
  EXPECT_EQ(parsed->programArguments, "x y");
  EXPECT_THAT(parsed->RunCommand(Daemon_Parameters::PathForm::Stored),
              testing::EndsWith(R"( R 00:00 'say "hi"')"));

  const std::string words[] = {"N", "09:00", R"(a" "b' c)", "dir", "prog", "x", "y z"};
  EXPECT_EQ(Parse_Daemon_Command_Line(words)->program, "prog");
  EXPECT_EQ(Parse_Daemon_Command_Line(words)->programArguments, R"(x "y z")");
  EXPECT_FALSE(Parse_Daemon_Command_Line(std::span(words).first(4)));
}

TEST(Parameters, NamesTheRunValueAndCutsTheRestOfTheLine) {
  EXPECT_EQ(Run_Value_Name("mine"), "CorvaneDaemonProgram-mine");
  EXPECT_EQ(Run_Value_Name(std::string(59, 'x')), "CorvaneDaemonProgram-" + std::string(59, 'x'));
  // Longer than 80: the first 60 characters and the hash of the whole, bytes taken as signed.
  EXPECT_EQ(Run_Value_Name("Tesorer\xed"
                           "a central de la casa matriz y sucursales del norte y sur"),
            "CorvaneDaemonProgram-Tesorer\xed"
            "a central de la casa matriz y s-32750869");

  const struct {
    std::string_view line;
    std::string_view rest;
  } cases[] = {
      {"a  \"x y\" ;, ", "x y"},
      {"a 'x' 'y'", "'x' 'y'"},
      {"a \"x y", "\"x y"},
      {"a x \"y\" ", "x \"y\" "},
      {"a", ""},
  };
  for (const auto& [line, rest] : cases) {
    Tokens tokens(line);
    EXPECT_EQ(tokens.Next_Token(), "a");
    EXPECT_EQ(tokens.Rest_Of_Line(), rest) << line;
  }

  // E and N are in the usage text only; T needs no more than the service name.
  const std::string test[] = {"TEN 09:00 mine"};
  const auto parsed = Parse_Daemon_Command_Line(test);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->switches, L_SWITCH_TEST);
  EXPECT_EQ(parsed->serviceName, "mine");
  const std::string unregister[] = {"u"};
  EXPECT_TRUE(Parse_Daemon_Command_Line(unregister));
  const std::string stop[] = {"Q", "0"};
  EXPECT_FALSE(Parse_Daemon_Command_Line(stop));
}

TEST(Daemon, StartsAndStopsItsProgramOncePerOccurrence) {
  Registration registration({.startTime = "up=lunes/08:00 down=viernes/18:00",
                             .serviceName = "Mesa",
                             .startDirectory = ".",
                             .program = "sh",
                             .programArguments = R"(-c "echo run >> runs")"});
  Daemon daemon(registration);
  ASSERT_TRUE(daemon.Define(January(3, 12)));
  EXPECT_TRUE(daemon.Cycle(January(3, 12, 1)));
  EXPECT_THAT(Read_File("kivd.log"), Not(HasSubstr("Starting program")));
  EXPECT_TRUE(daemon.Cycle(January(8, 8)) && daemon.Cycle(January(8, 8, 1)));
  EXPECT_TRUE(Wait_Until([] { return Read_File("runs") == "run\n"; }));
  EXPECT_EQ(Read_Text(Key("Mesa"), "LastExecuted"), "2024/01/08 08:00:00");

  InstanceLock running;
  running.Acquire("Mesa");
  ASSERT_EQ(running.Publish({static_cast<uint32_t>(getpid()), 1}), WinError::None);
  WindowChannel window;
  ASSERT_TRUE(window.Listen());
  auto cycle = std::async(std::launch::async, [&] { return daemon.Cycle(January(12, 18)); });
  for (const uint32_t expected : {1641, 16}) {
    std::optional<WindowRequest> request;
    ASSERT_TRUE(Wait_Until([&] { return (request = window.Accept()).has_value(); }));
    EXPECT_EQ(request->message, expected);
    request->Answer(0);
  }
  EXPECT_TRUE(cycle.get());

  daemon_settings::Write_Text(Key("Mesa"), "DaemonSwitches", "AD");
  EXPECT_FALSE(daemon.Cycle(January(12, 19)));
  EXPECT_EQ(Read_Text(Key("Mesa"), "DaemonSwitches"), "A");
}

// The daemon logs beside its executable, so each test has a copy of its own.
Command Kivd(std::vector<std::string> arguments, const fs::path& folder = "app") {
  fs::create_directories(folder);
  test::Copy_Program("kivd", folder / "kivd");
  return {.program = folder / "kivd", .arguments = std::move(arguments)};
}

void Define(const std::string& name, const std::string& program, const fs::path& folder = "app") {
  test::Child daemon(Kivd({"AO", "00:00", name, fs::current_path(), program, "started"}, folder));
  ASSERT_TRUE(Wait_Until([&] { return Instance_Exists(name + "D"); }));
  EXPECT_EQ(test::Run_Command(Kivd({"R", "00:00", name}, folder)).exitCode, 0);
  EXPECT_THAT(Read_File(folder / "kivd.log"), HasSubstr("Another Daemon is already running"));
}

TEST(Kivd, IsFoundAgainByItsDirectory) {
  const std::string name = "Mesa \"de\\dinero\" " + std::string(70, 'x');
  Define("other", "false", "app2");
  Define(name, "touch");
  const auto entries = List_Shortcuts(User_Shortcut_Folder(ShortcutFolder::Startup));
  ASSERT_EQ(entries.size(), 2);
  for (const fs::path& entry : entries) {
    const auto validation =
        test::Run_Command({.program = "desktop-file-validate", .arguments = {entry}});
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    EXPECT_THAT(Read_File(entry), testing::ContainsRegex("\nX-Kiv-Target=/[^\n\\\\]*/kivd\n"));
  }
  const std::string shown = test::Run_Command(Kivd({"V", "*", "*"})).errors;
  EXPECT_THAT(shown, HasSubstr("Program: touch"));
  EXPECT_THAT(shown, testing::ContainsRegex("\nc: </[^\n\\\\]*/app2/kivd R 00:00 \"other\">\n"));

  daemon_settings::Write_Text(Key(name), "LastExecutedFlag", "-1");
  EXPECT_EQ(test::Run_Command(Kivd({"R", "*", "*"})).exitCode, 0);
  EXPECT_TRUE(Wait_Until([] { return fs::exists("started"); }));

  EXPECT_EQ(test::Run_Command(Kivd({"U"})).exitCode, 0);
  EXPECT_FALSE(settings::Key_Exists(daemon_settings::Root_Key()));
  EXPECT_TRUE(List_Shortcuts(User_Shortcut_Folder(ShortcutFolder::Startup)).empty());
}

// What a test of the line shows is what a definition with the same line would store.
TEST(Kivd, ATestOfTheLineShowsAllThatItWasGiven) {
  const test::Outcome outcome =
      test::Run_Command(Kivd({"T", "09:00", "mine", "/srv/desk", "/srv/desk/runkiv", "mesa a"}));
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_THAT(outcome.errors, AllOf(ContainsRegex("StartDirectory\\s+= /srv/desk\n"),
                                    ContainsRegex("Program\\s+= /srv/desk/runkiv\n"),
                                    ContainsRegex("ProgramArguments\\s+= mesa a\n")));
  EXPECT_FALSE(settings::Key_Exists(Key("mine")));
}

TEST(Kivd, ReportsWhatItCannotDo) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"N", "09:00"}, "Format: Kivd <switches>"},
      {{"N", "UP=twesday/23:00", "a", "b", "c"}, "the specified time <up=twesday/23:00>"},
      {{"R", "00:00", "unknown"}, "Parameters not found in registry"},
      {{"R", "00:00", "broken"}, "Program couldn't be started"},
  };
  Define("broken", "no-such-program");
  daemon_settings::Write_Text(Key("broken"), "LastExecutedFlag", "-1");
  for (const auto& [arguments, message] : cases) {
    const test::Outcome outcome = test::Run_Command(Kivd(arguments));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.errors, HasSubstr(message));
  }
  EXPECT_FALSE(settings::Key_Exists(Key("broken")));
}

}  // namespace
}  // namespace kiv::kivd
