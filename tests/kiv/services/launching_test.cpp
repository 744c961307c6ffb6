// The main program with its second self, the launcher and the scheduler, all of them real.
#include <gmock/gmock.h>

#include <set>

#include "builder/forms.h"
#include "kiv/toolkit/message_numbers.h"
#include "platform/window_channel.h"
#include "qz/base/file_operations.h"
#include "qz/base/schedules/daemon_settings.h"
#include "support/locations.h"
#include "support/programs/run.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The text is printed after the form is displayed, so a test that has seen it knows that the
// window is open.
void Open_Main_Window(ProgramBuilder& program, const std::string& title) {
  const FormHandle form = Form(program, "principal", title);
  program.Start([&](Code& code) {
    Display(code, form);
    code.Print("abierta");
  });
}

TEST(SingleInstance, ASecondStartRaisesTheFirstAndEndsUntilThatIsKilled) {
  ProgramBuilder program("mesa");
  program.Header().singleInstance = true;
  // The title is part of the name under which the instance is found, and its slash, which no file
  // name can hold, must not get in the way.
  Open_Main_Window(program, "Compras/Ventas");
  const test::XDesktop desktop;
  const test::RunOptions options{.environment = {desktop.Setting()}};
  test::Installation installation;
  const auto first = installation.Start(program, options);
  const std::string window = desktop.AwaitWindow("Compras/Ventas");
  ASSERT_TRUE(first->WaitForPrinted("abierta"));
  // Once minimised, the window can become the active one only if the second start raises it.
  desktop.Run("xdotool", {"windowminimize", "--sync", window});

  const test::RunResult second = installation.Start("mesa", options)->Finish();
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_THAT(second.printed, ElementsAre());
  EXPECT_TRUE(test::Wait_Until([&] { return desktop.ActiveWindow() == window; }));

  // Another QZNAME makes another instance name, so this start is not taken for a second one.
  const auto other = installation.Start("mesa", {.arguments = {"QZNAME=otra"}, .windows = true});
  EXPECT_TRUE(other->WaitForPrinted("abierta"));
  EXPECT_TRUE(Instance_Exists("otraCompras/Ventas"));

  // A killed process cannot clear up after itself. The next start must notice that the first is
  // gone and open normally.
  first->Handle().Signal(SIGKILL);
  first->Handle().Wait();
  EXPECT_TRUE(installation.Start("mesa", options)->WaitForPrinted("abierta"));
}

TEST(SingleInstance, OtherProcessesMayOnlyCloseItAndCannotReplaceItsFilesMeanwhile) {
  ProgramBuilder program("mesa");
  Open_Main_Window(program, "Mesa");
  test::Installation installation;
  // The blank and the line end are not part of the name: with the title Mesa the instance is
  // called mesa_norteMesa.
  test::Write_File(installation / "nombre.app", "norte \r\n");
  const auto running = installation.Start(program, {.windows = true});
  ASSERT_TRUE(running->WaitForPrinted("abierta"));

  // Collects the distinct results over all of the program's files. While it runs none may be 0,
  // the result of a deletion that worked; after it has ended 0 must be the only one.
  const auto errorsOfDeleting = [&] {
    std::set<int> errors;
    for (const auto& [name, bytes] : program.Files()) {
      errors.insert(Delete_Files(Program_Path(installation / "mesa" / name), true, false));
    }
    return errors;
  };
  EXPECT_THAT(errorsOfDeleting(), testing::Not(testing::Contains(0)));

  const auto address = Instance_Address("mesa_norteMesa");
  ASSERT_TRUE(address);
  // A message other than the close request gets 0 and changes nothing; the close request is
  // answered with 2 and the program then ends normally.
  EXPECT_EQ(Send_To_Window(*address, VWM_MODAL_STATE), 0);
  EXPECT_EQ(Send_To_Window(*address, VWM_CLOSE_REQUEST), 2);
  EXPECT_EQ(running->Finish().exitCode, 0);
  EXPECT_FALSE(Instance_Exists("mesa_norteMesa"));
  EXPECT_THAT(errorsOfDeleting(), ElementsAre(0));
}

TEST(Restart, GoesThroughTheLauncherWithTheSameArguments) {
  ProgramBuilder program("mesa");
  const auto runs = program.KeyedFile("vueltas", {Text("clave", 4)}, Key("clave"));
  program.Start([&](Code& code) {
    code.Open(runs);
    // The key tells the rounds apart. The first run writes the record and restarts; in the second
    // the same key is a duplicate, so the failure branch prints and finishes, and there is no
    // third round.
    code.Write(runs, {"una"}, [&] {
      code.Print("segunda vuelta");
      code.Finish();
    });
    code.Emit(Opcode::Restart);
  });
  test::Installation installation;
  const auto first = installation.Start(
      program,
      {.arguments = {"ddir=" + installation.Directory().string(), "QZLOGFILE=vueltas.log"}});
  EXPECT_EQ(first->Handle().Wait(), 0);
  // The second round is a process that the test did not start, so its output is looked for in the
  // log. That it is in this log shows that the arguments were passed on.
  EXPECT_TRUE(test::Wait_Until([&] {
    return test::Read_File(installation / "vueltas.log").find("segunda vuelta") !=
           std::string::npos;
  }));
  EXPECT_THAT(test::Read_File(installation / "../maestros/hoy/qz.log"),
              HasSubstr("Ejecutando aplicacion"));
}

class Schedule : public testing::Test {
 protected:
  // The daemon writes its log beside its real file.
  Schedule() {
    fs::remove(installation / "kivd");
    test::Copy_Program("kivd", installation / "kivd");
  }
  // The daemons outlive the program that started them, so they are ended here, before the
  // installation that they run from is destroyed.
  ~Schedule() override { KillDaemons(); }

  std::vector<pid_t> Daemons() const {
    std::vector<pid_t> daemons;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const pid_t id = std::atoi(entry.path().filename().c_str());
      // Names in /proc that are not numbers convert to 0. Comparing the full path leaves daemons
      // of other installations alone.
      if (id != 0 && Executable_Of(id) == installation / "kivd") daemons.push_back(id);
    }
    return daemons;
  }

  void KillDaemons() const {
    for (const pid_t id : Daemons()) kill(id, SIGKILL);
    // A signal returns before the process is gone, and callers rely on none being left.
    test::Wait_Until([&] { return Daemons().empty(); });
  }

  // Takes the waiting daemon's place a day later, when the next event has fallen due.
  void LetADayPass(const std::string& name) const {
    // The daemon is known by the schedule's name with a D after it. That name must be free again
    // before another daemon is started under it.
    ASSERT_TRUE(test::Wait_Until([&] { return Instance_Exists(name + "D"); }));
    KillDaemons();
    ASSERT_TRUE(test::Wait_Until([&] { return !Instance_Exists(name + "D"); }));
    test::Run_Command({.program = installation / "kivd",
                       .arguments = {"R", "0", name},
                       .environment = {"TZ=UTC-12", "QT_QPA_PLATFORM=offscreen"}});
  }

  test::Installation installation;
  // In this notation the sign is reversed: UTC+12 is twelve hours behind and UTC-12 twelve ahead,
  // so the daemon's clock shows the same hour a day later. At 10:00 UTC the program sees 22:00 of
  // yesterday and the daemon 22:00 of today, and in between lies exactly one 03:00.
  const std::string today = "TZ=UTC+12";
};

TEST_F(Schedule, TheDaemonStopsTheProgramThatRegisteredItself) {
  ProgramBuilder program("mesa");
  // The quotes and blanks must survive the passing of the title to the daemon as an argument.
  const std::string title = "Mesa \"A\" de 'renta'";
  std::string everyDay;
  for (const char* day :
       {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"}) {
    // An entry for each weekday makes one fall due within the next day whenever the test is run.
    everyDay += fmt::format("down={}/03:00 ", day);
  }
  const auto schedule = Builtin(Fn::HoraArranque, {everyDay, "O"});
  program.Start([&](Code& code) { code.Print(schedule); });
  Open_Main_Window(program, title);
  // The same call is made on both sides of opening the window: it answers 1 before and 0 after.
  program.Start([&](Code& code) { code.Print(schedule); });
  const auto running = installation.Start(
      program, {.arguments = {"QZNAME=sur"}, .environment = {today}, .windows = true});

  LetADayPass("sur" + title);
  const test::RunResult result = running->Finish();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.printed, ElementsAre("1", "abierta", "0"));
}

TEST_F(Schedule, TheDaemonStartsTheProgramThroughTheLauncher) {
  ProgramBuilder program("mesa");
  const auto runs = program.KeyedFile("vueltas", {Text("clave", 4)}, Key("clave"));
  program.Start([&](Code& code) {
    code.Open(runs);
    // As in the restart test, a duplicate key marks the second run. It finishes here and so does
    // not register itself again.
    code.Write(runs, {"una"}, [&] {
      code.Print("a su hora");
      code.Finish();
    });
    code.Do(Builtin(Fn::HoraArranque, {"03:00", "AO", "cierre"}));
  });
  const auto first = installation.Start(
      program,
      {.arguments = {"ddir=" + installation.Directory().string(), "QZLOGFILE=dos vueltas.log"},
       .environment = {today}});
  EXPECT_EQ(first->Handle().Wait(), 0);

  LetADayPass("cierre");
  EXPECT_TRUE(test::Wait_Until([&] {
    return test::Read_File(installation / "dos vueltas.log").find("a su hora") != std::string::npos;
  }));
}

TEST_F(Schedule, AMissingDaemonIsAnswered) {
  fs::remove(installation / "kivd");
  ProgramBuilder program;
  program.Start([](Code& code) { code.Print(Builtin(Fn::HoraArranque, {"03:00", "", "cierre"})); });
  EXPECT_THAT(installation.Run(program).printed, ElementsAre("2"));
}

// An installation laid out as in the field, with real copies of the programs, so that running ones
// hold their files.
class Update : public testing::Test {
 protected:
  Update() {
    fs::create_directories(objetos);
    for (const std::string& name : test::System_Files()) {
      fs::copy_file(test::System_Directory() / name, objetos / name);
    }
    // The version named here is the directory under versions in which the newer files are staged.
    test::Write_File(objetos / "cur.ver", "v1\r\n");
  }
  ~Update() override {
    for (const pid_t id : Daemons()) kill(id, SIGKILL);
  }

  std::vector<pid_t> Daemons() const {
    std::vector<pid_t> daemons;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const pid_t id = std::atoi(entry.path().filename().c_str());
      // A process may end while the list is read, and then there is no executable to compare.
      const auto program = id != 0 ? Executable_Of(id) : std::nullopt;
      // Whatever runs from this directory counts, not just kivd, so the final count also covers
      // the main program.
      if (program && program->parent_path() == objetos) daemons.push_back(id);
    }
    return daemons;
  }

  // A newer edition of one of the programs: the same, with something at its end.
  std::string Stage(const std::string& name) const {
    const fs::path staged = base / "versions/v1/nueva/objetos" / name;
    fs::create_directories(staged.parent_path());
    // Bytes after the end of an executable do not stop it from running, but they let the test tell
    // the new file from the old.
    std::string bytes = test::Read_File(objetos / name) + "\nnueva edicion\n";
    test::Write_File(staged, bytes);
    return bytes;
  }

  // The blank in the path is carried through all the arguments below.
  const fs::path base = fs::current_path() / "My App";
  const fs::path objetos = base / "objetos";
};

// Slow by nature: the program looks at the stop file every 27 seconds, and the daemons at their
// switches once a minute.
TEST_F(Update, EndsTheProgramsThatHoldItsFilesAndStartsTheDaemonsAgain) {
  ProgramBuilder program("mesa");
  const uint16_t never = program.Event();
  program.StartObject().On(Phase::Process, [&](Code& code) {
    code.AllowDispatch();
    code.Print("espera");
    // Nothing raises this event, so the program ends only when it is told to.
    code.WaitFor(never);
  });
  // Printed only in an orderly end; a killed program would not get this far.
  program.StartObject().On(Phase::EndSession, [](Code& code) { code.Print("cierra"); });
  program.WriteTo(objetos);
  test::RunningProgram running(
      {.program = objetos / "kiv",
       .arguments = {"mesa"},
       .directory = objetos,
       .environment = {"DDIR=" + objetos.string(), "QZLOGFILE=mesa.log", "QT_QPA_PLATFORM"}},
      objetos / "mesa.log");
  ASSERT_TRUE(running.WaitForPrinted("espera"));

  const std::string services[] = {"mesa norte", "mesa sur"};
  std::vector<std::unique_ptr<test::Child>> daemons;
  for (const std::string& service : services) {
    daemons.push_back(std::make_unique<test::Child>(
        Command{.program = objetos / "kivd",
                .arguments = {"A", "03:00", service, objetos, objetos / "RunKiv.exe", "mesa"}}));
    // Both daemons must be up before the launcher runs, or it would find nothing to stop and start
    // again.
    ASSERT_TRUE(test::Wait_Until([&] { return Instance_Exists(service + "D"); }));
  }
  const std::string newMain = Stage("kiv");
  const std::string newDaemon = Stage("kivd");
  test::Write_File(base / "versions/v1/nueva/do.copy", "ACTUALIZA");

  const test::Outcome launcher =
      test::Run_Command({.program = objetos / "runkiv",
                         .arguments = {"RQZ_NO_FED", "mesa", "DDIR=" + objetos.string()}},
                        std::chrono::minutes(4));
  EXPECT_EQ(launcher.exitCode, 1) << launcher.errors;
  const test::RunResult ended = running.Finish();
  EXPECT_THAT(ended.printed, ElementsAre("espera", "cierra"));
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(test::Read_File(objetos / "kiv"), newMain);
  EXPECT_EQ(test::Read_File(objetos / "kivd"), newDaemon);
  // The staged files are used up, so the next start finds no update to make.
  EXPECT_TRUE(fs::is_empty(base / "versions/v1/nueva"));
  for (const auto& entry : fs::directory_iterator(objetos)) {
    // Files put aside under this extension during the exchange must be gone at the end.
    EXPECT_NE(entry.path().extension(), ".old") << entry.path();
  }

  for (const std::string& service : services) {
    EXPECT_TRUE(test::Wait_Until([&] { return Instance_Exists(service + "D"); })) << service;
    // The daemons come back under their own names and with the switches they were first started
    // with.
    EXPECT_EQ(daemon_settings::Read_Text(daemon_settings::Key(service), "DaemonSwitches"), "A");
  }
  EXPECT_EQ(Daemons().size(), 2);
}

}  // namespace
}  // namespace kiv::builder
