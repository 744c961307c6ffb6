// The launcher and the scheduler in an installation's objetos folder, each beside the body that it
// loads. A next version whose lists name the programs as lists do (runkiv left out, kivd.exe for
// kivd) leaves both whole, one that brings new ones installs them, and a body that a running
// daemon holds is updated as its program is.
#include <gmock/gmock.h>

#include "faults/launcher/installed_trees.h"
#include "platform/file.h"
#include "qz/base/file_operations.h"
#include "qz/base/manual_clock.h"
#include "qz/base/schedules/daemon_settings.h"
#include "qz/base/updates/file_list.h"
#include "runkiv/held_files.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using namespace std::chrono_literals;
using test::Read_File;
using test::Wait_Until;
using test::Write_File;

class ProgramBodies : public testing::Test {
 protected:
  ProgramBodies() {
    Write_File(objetos / "kiv", Program_Text("v1"));
    fs::permissions(objetos / "kiv", fs::perms::owner_all);
    Write_File(objetos / "cur.ver", "one\r\n");
    for (const char* program : {"runkiv", "kivd"}) test::Copy_Program(program, objetos / program);

    Write_File(base / "objetos/update.ver", "");
    Write_File(next / "objetos/kiv", Program_Text("v2"));
    Write_File(next / "objetos/cur.ver", "two\r\n");
  }

  // The lists name programs by their Windows names, and need not name the launcher.
  void Write_List() const {
    FileList list;
    list.Merge({.flag = kCheckedAtStart,
                .name = "objetos\\kivd.exe",
                .crc = File_Crc32(Program_Path(objetos / "kivd"))});
    list.Merge({.flag = kCheckedAtStart,
                .name = "objetos\\kiv.exe",
                .crc = File_Crc32(Program_Path(next / "objetos/kiv"))});
    ASSERT_TRUE(Write_File_List(Program_Path(next / "objetos/next version.aa"), list));
  }

  // Through the launcher of the installation itself, as its shortcut starts it.
  test::Outcome Start() const {
    return test::Run_Command({.program = objetos / "runkiv",
                              .arguments = {"Mesa", "DDIR=" + objetos.native()},
                              .directory = fs::current_path()});
  }

  static bool RunsBecome(const std::string& runs) {
    return Wait_Until([&] { return Read_File("runs") == runs; });
  }

  const fs::path base = fs::current_path() / "My App";
  const fs::path objetos = base / "objetos";
  const fs::path next = base / "versions/one/next version";
};

TEST_F(ProgramBodies, StayBesideTheirProgramsThroughANextVersion) {
  Write_List();
  ASSERT_EQ(Start().exitCode, 1);
  ASSERT_TRUE(RunsBecome("v2 nuevo\nv2 mesa\n")) << Read_File("runs");
  for (const char* kept : {"runkiv.so", "kivd.so"}) EXPECT_TRUE(fs::exists(objetos / kept)) << kept;

  const test::Outcome again = Start();
  EXPECT_EQ(again.exitCode, 1) << again.errors;
  EXPECT_TRUE(RunsBecome("v2 nuevo\nv2 mesa\nv2 mesa\n")) << Read_File("runs");
}

// The update that replaces the launcher that moves it brings its body too.
TEST_F(ProgramBodies, ComeWithTheProgramsThatANextVersionBrings) {
  for (const char* program : {"runkiv", "kivd"})
    test::Copy_Program(program, next / "objetos" / program);
  Write_File(next / "objetos/runkiv.so", Read_File(objetos / "runkiv.so") + "new");
  Write_List();
  ASSERT_EQ(Start().exitCode, 1);
  ASSERT_TRUE(RunsBecome("v2 nuevo\nv2 mesa\n")) << Read_File(base / "maestros/hoy/qz.log");
  EXPECT_TRUE(Read_File(objetos / "runkiv.so").ends_with("new"));
  EXPECT_TRUE(fs::exists(objetos / "kivd.so"));
}

// A list names the launcher and the scheduler by their programs, and the check at every start
// covers the body of each as well: one of another build, or damaged where the loader does not
// look, fails the check as the program would.
TEST_F(ProgramBodies, AreCheckedAtStartWithTheirPrograms) {
  fs::remove(objetos / "update.ver");
  FileList list;
  for (const char* program : {"runkiv", "kivd", "kiv"}) {
    list.Merge({.flag = kCheckedAtStart,
                .name = fmt::format("objetos\\{}.exe", program),
                .crc = File_Crc32(Program_Path(objetos / program))});
  }
  ASSERT_TRUE(Write_File_List(Program_Path(objetos / "mesa.aa"), list));
  const fs::path log = base / "maestros/hoy/qz.log";
  std::string runs = "v1 mesa\n";
  ASSERT_EQ(Start().exitCode, 1);
  ASSERT_TRUE(RunsBecome(runs)) << Read_File(log);

  for (const char* body : {"kivd.so", "runkiv.so"}) {
    SCOPED_TRACE(body);
    const std::string built = Read_File(objetos / body);
    Write_File(objetos / body, built + "changed");
    fs::remove(log);
    Start();
    EXPECT_THAT(Read_File(log), testing::HasSubstr("Error en chequeo de archivos"));
    EXPECT_THAT(Read_File(log), testing::HasSubstr(fmt::format("objetos\\{};", body)));
    EXPECT_THAT(Read_File(log), testing::Not(testing::HasSubstr("Ejecutando aplicacion")));
    Write_File(objetos / body, built);
  }
  ASSERT_EQ(Start().exitCode, 1);
  EXPECT_TRUE(RunsBecome(runs + runs)) << Read_File(log);
}

// A body that is missing, or damaged so that it cannot be loaded, is said in the program's own
// log, and on a desktop in a box, besides the line on standard error: a start from a shortcut has
// nobody to read that. The box is whatever dialog program the desktop has; here one that notes
// what it was asked to show.
TEST_F(ProgramBodies, ThatCannotBeLoadedAreSaidInTheLogAndToTheDesktopUser) {
  struct Case {
    const char* program;
    bool missing;
    fs::path log;
  };
  const fs::path desktop = fs::current_path() / "desktop";
  Write_File(desktop / "xmessage", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.shown\"\n");
  fs::permissions(desktop / "xmessage", fs::perms::owner_all);
  const std::string body = Read_File(objetos / "runkiv.so");
  for (const Case& test :
       {Case{"runkiv", true, base / "maestros/hoy/qz.log"},
        Case{"runkiv", false, base / "maestros/hoy/qz.log"},
        Case{"kivd", true, objetos / "kivd.log"}, Case{"kivd", false, objetos / "kivd.log"}}) {
    SCOPED_TRACE(fmt::format("{}, {}", test.program, test.missing ? "missing" : "damaged"));
    const fs::path part = objetos / (std::string(test.program) + ".so");
    fs::remove(part);
    if (!test.missing) Write_File(part, body.substr(0, 4096));
    fs::remove(test.log);
    fs::remove(desktop / "xmessage.shown");
    const test::Outcome outcome = test::Run_Command(
        {.program = objetos / test.program,
         .arguments = {"Mesa", "DDIR=" + objetos.native()},
         .directory = fs::current_path(),
         .environment = {"DISPLAY=:kiv-test", "PATH=" + desktop.native() + ":/usr/bin:/bin"}});
    EXPECT_EQ(outcome.exitCode, 127);
    EXPECT_THAT(outcome.errors, testing::HasSubstr(".so"));
    EXPECT_THAT(Read_File(test.log), testing::HasSubstr(part.filename().native()));
    const std::string shown = Read_File(desktop / "xmessage.shown");
    for (const char* told : {"no se puede iniciar", "cannot start", "não pode ser iniciado"})
      EXPECT_THAT(shown, testing::HasSubstr(told));
    EXPECT_THAT(shown, testing::HasSubstr(part.filename().native()));
  }
}

// Each pause takes a second of a clock that moves for nothing else.
class HeldBody : public testing::Test, public Progress {
 protected:
  void Show_Progress_Text(std::string_view text) override { texts.emplace_back(text); }
  void Step() override {}
  void Pause(std::chrono::milliseconds) override { clock.Advance(1s); }

  ManualClock clock{0};
  std::vector<std::string> texts;
};

// A running daemon runs its body as much as its program: an update of the body alone is held up,
// stops the daemons, and starts them again through their program, as one of the program does.
TEST_F(HeldBody, StopsTheDaemonsThatRunItAndStartsThemAgain) {
  const fs::path objetos = fs::current_path() / "My App/objetos";
  fs::create_directories(objetos);
  fs::copy_file("/bin/sleep", objetos / "kivd");
  Write_File(objetos / "kivd.so", "old body");
  const test::Child running({.program = objetos / "kivd", .arguments = {"600"}});
  Write_File("update/kivd.so", "new body");
  daemon_settings::Write_Text(daemon_settings::Key("b"), "Program",
                              Program_Path(objetos / "RunKiv.exe"));
  daemon_settings::Write_Text(daemon_settings::Key("b"), "DaemonSwitches", "A");

  const CRunKiv run("\"ddir=" + Program_Path(objetos) + '"', ".");
  HeldFiles held(run, *this);
  EXPECT_EQ(Tree_Copy("update", run.Ddir(),
                      {.mode = FileOperation::Move,
                       .clear = true,
                       .progress = std::bind_front(&HeldFiles::Copy_Progress_Callback, &held)}),
            0);
  EXPECT_EQ(clock.SystemTime(), 90s);
  EXPECT_EQ(daemon_settings::Read_Text(daemon_settings::Key("b"), "DaemonSwitches"), "AD");
  EXPECT_EQ(Read_File(objetos / "kivd.so"), "new body");
  EXPECT_EQ(Read_File(objetos / "kivd.so.old"), "old body");
  EXPECT_THAT(texts, testing::Not(testing::Contains(testing::HasSubstr("Error reiniciando"))));
}

}  // namespace
}  // namespace kiv::runkiv
