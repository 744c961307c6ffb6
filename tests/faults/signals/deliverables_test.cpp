// The scheduler and the launcher end between their steps when a signal asks them to.
#include <gmock/gmock.h>

#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "faults/signals/exit_code.h"
#include "platform/instance_lock.h"
#include "support/locations.h"
#include "support/servers/x_desktop.h"

namespace kiv {
namespace {

using test::Exit_Code_Of;
using test::Read_File;
using test::Wait_Until;
using testing::HasSubstr;

// It waits a minute between its cycles, and logs beside its executable.
TEST(EndSignalKivd, EndsBetweenItsCyclesAndLetsItsNameGo) {
  fs::create_directory("app");
  test::Copy_Program("kivd", "app/kivd");
  test::Child daemon({.program = "app/kivd",
                      .arguments = {"AO", "00:00", "Mesa", fs::current_path(), "true", ""}});
  ASSERT_TRUE(Wait_Until([] { return Instance_Exists("MesaD"); }));
  daemon.Handle().Signal(SIGTERM);
  EXPECT_EQ(Exit_Code_Of(daemon.Handle()), 128 + SIGTERM);
  EXPECT_FALSE(Instance_Exists("MesaD"));
  EXPECT_THAT(
      Read_File("app/kivd.log"),
      testing::AllOf(HasSubstr("Ending as asked by signal 15"), HasSubstr("Program its finishing"),
                     HasSubstr("Directory:" + fs::canonical("app").string() + "\n")));
}

// A main program that restarts itself starts the launcher and only then ends; the launcher waits
// for it. Its parent here is a shell under the main program's name.
TEST(EndSignalRunkiv, EndsWhileItWaitsForTheMainProgramAndStartsNothing) {
  const fs::path base = fs::current_path() / "app";
  test::Write_File(base / "objetos/kiv", "#!/bin/sh\necho started >> runs\n");
  fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
  test::Write_File(base / "objetos/cur.ver", "one\r\n");
  fs::copy_file("/bin/sh", "kiv");
  test::Child parent(
      {.program = fs::absolute("kiv"),
       .arguments = {"-c", R"("$0" "$@"; echo $? > status)", test::System_Directory() / "runkiv",
                     "mesa", "ddir=" + (base / "objetos").native()}});
  const fs::path log = base / "maestros/hoy/qz.log";
  ASSERT_TRUE(
      Wait_Until([&] { return Read_File(log).find("Linea_comandos") != std::string::npos; }));
  std::string children;
  for (const auto& thread :
       fs::directory_iterator(fmt::format("/proc/{}/task", parent.Handle().Id()))) {
    children += Read_File(thread.path() / "children");
  }
  ASSERT_EQ(kill(std::stoi(children), SIGTERM), 0);
  ASSERT_TRUE(Wait_Until([] { return fs::exists("status") && !Read_File("status").empty(); }));
  EXPECT_EQ(Read_File("status"), "143\n");
  EXPECT_THAT(Read_File(log), HasSubstr("Fin pedido por la senal 15"));
  EXPECT_FALSE(fs::exists("runs"));
  EXPECT_FALSE(fs::exists(base / "objetos/runs"));
}

// A box of the scheduler or the launcher closes on a signal as on Escape, and the program ends.
TEST(EndSignalKivd, ClosesItsBoxAndEnds) {
  const test::XDesktop desktop;
  fs::create_directory("app");
  test::Copy_Program("kivd", "app/kivd");
  test::Child daemon({.program = "app/kivd",
                      .arguments = {"T", "09:00", "Mesa"},
                      .environment = {desktop.Setting()}});
  desktop.AwaitWindow("Evaluated command line results");
  daemon.Handle().Signal(SIGTERM);
  EXPECT_EQ(Exit_Code_Of(daemon.Handle()), 128 + SIGTERM);
  // Beside the copy, and not among the system's files, where the next test would find it.
  EXPECT_THAT(Read_File("app/kivd.log"), HasSubstr("T 09:00 Mesa"));
}

void Ask_For_The_Rollback_Code_Until_A_Signal(const fs::path& base, bool windows) {
  test::Write_File(base / "objetos/kiv", "#!/bin/sh\necho started >> runs\n");
  fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
  test::Write_File(base / "objetos/cur.ver", "one\r\n");
  std::optional<test::XDesktop> desktop;
  if (windows) desktop.emplace();
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  test::Child launcher(
      {.program = test::System_Directory() / "runkiv",
       .arguments = {"mesa", "ddir=" + (base / "objetos").native(), "/u"},
       .environment = {"QZ_BACKSTEP_KEY=support", desktop ? desktop->Setting() : "DISPLAY"},
       .input = input[0]});
  close(input[0]);
  if (desktop) {
    // The title is a pattern.
    desktop->AwaitWindow("\"Do Backstep\\?\"");
  } else {
    ASSERT_TRUE(Wait_Until([&] { return launcher.Errors().find("Clave") != std::string::npos; }))
        << launcher.Errors();
  }
  launcher.Handle().Signal(SIGTERM);
  EXPECT_EQ(Exit_Code_Of(launcher.Handle()), 128 + SIGTERM);
  close(input[1]);
  const std::string log = Read_File(base / "maestros/hoy/qz.log");
  EXPECT_THAT(log, HasSubstr("Fin pedido por la senal 15"));
  EXPECT_THAT(log, testing::Not(HasSubstr("contrasena incorrecta")));
  EXPECT_FALSE(fs::exists("runs"));
  EXPECT_FALSE(fs::exists(base / "objetos/runs"));
}

// The launcher asks for the rollback code in a window, or without a display on its standard input,
// and either may wait for as long as the user is away.
TEST(EndSignalRunkiv, EndsWhileItAsksForTheRollbackCode) {
  for (const bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "in a window" : "on the standard input");
    const fs::path base = fs::current_path() / (windows ? "ventana" : "terminal");
    Ask_For_The_Rollback_Code_Until_A_Signal(base, windows);
  }
}

// Loading the libraries of the scheduler or the launcher takes milliseconds, in which a signal
// would end it by its default action. Signals sent at random moments from the time that the
// loading has reached Qt each end it in order instead.
std::string Early_Signal_Failures(const std::function<Command()>& command) {
  constexpr int kRounds = 30;
  constexpr int kLongestDelay = 15'000;  // microseconds
  std::mt19937 random(30);
  std::uniform_int_distribution<int> delay(0, kLongestDelay);
  std::string failures;
  for (int round = 0; round < kRounds; ++round) {
    test::Child program(command());
    const fs::path maps = fmt::format("/proc/{}/maps", program.Handle().Id());
    const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
    while (Read_File(maps).find("libQt6Core") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    const int after = delay(random);
    std::this_thread::sleep_for(std::chrono::microseconds(after));
    program.Handle().Signal(SIGTERM);
    const std::optional<int> code = Exit_Code_Of(program.Handle());
    if (code != 128 + SIGTERM) {
      failures += fmt::format("{} us after Qt: {}\n", after,
                              code ? fmt::format("exit code {}", *code) : "killed by the signal");
    }
  }
  return failures;
}

TEST(EndSignalKivd, EndsInOrderWhileItsLibrariesLoad) {
  fs::create_directory("app");
  test::Copy_Program("kivd", "app/kivd");
  EXPECT_EQ(Early_Signal_Failures([] {
              return Command{.program = "app/kivd",
                             .arguments = {"AO", "00:00", "Mesa", fs::current_path(), "true", ""}};
            }),
            "");
}

TEST(EndSignalRunkiv, EndsInOrderWhileItsLibrariesLoad) {
  const fs::path base = fs::current_path() / "app";
  test::Write_File(base / "objetos/kiv", "#!/bin/sh\necho started >> runs\n");
  fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
  // It waits for the rollback code on its standard input, which stays open.
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  EXPECT_EQ(Early_Signal_Failures([&] {
              return Command{.program = test::System_Directory() / "runkiv",
                             .arguments = {"mesa", "ddir=" + (base / "objetos").native(), "/u"},
                             .environment = {"QZ_BACKSTEP_KEY=support"},
                             .input = input[0]};
            }),
            "");
  close(input[0]);
  close(input[1]);
  EXPECT_FALSE(fs::exists("runs") || fs::exists(base / "objetos/runs"));
}

}  // namespace
}  // namespace kiv
