/*
 * Runs the launcher as a process of its own on a small installation, with shell scripts in place
 * of the main program. The scripts append a line to runs when started, so that file and the
 * launcher's log show what was started and in which order. The tests stage updates, next versions
 * or earlier generations, start the launcher, and compare the resulting tree. The last tests call
 * the file moving code directly instead, with a clock moved by hand, to check how it waits for
 * files in use.
 */
#include <gmock/gmock.h>

#include "platform/instance_lock.h"
#include "qz/base/file_operations.h"
#include "qz/base/manual_clock.h"
#include "qz/base/schedules/daemon_settings.h"
#include "qz/base/updates/backsteps.h"
#include "qz/base/updates/file_list.h"
#include "runkiv/held_files.h"
#include "runkiv/rollback.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using namespace std::chrono_literals;
using test::Read_File;
using test::Wait_Until;
using test::Write_File;
using testing::HasSubstr;

// A main program that notes its version and arguments.
std::string Program_Text(std::string_view version, std::string_view more = "") {
  // The extra text becomes further shell lines, run after the note is written. The path of runs is
  // relative, so the note lands in the folder that the program is started in.
  return fmt::format("#!/bin/sh\necho {} \"$1\" >> runs\n{}\n", version, more);
}

void Write_Program(const fs::path& path, std::string_view text) {
  Write_File(path, text);
  fs::permissions(path, fs::perms::owner_all);
}

// The installation is "My App"; the launcher runs in the folder above it.
class Launcher : public testing::Test {
 protected:
  Launcher() {
    Write_Program(base / "objetos/kiv", Program_Text("v1"));
    Write_File(base / "objetos/cur.ver", "one\r\n");
  }

  // What is typed goes through a file that becomes standard input. By default it is empty, so a
  // question meets the end of the input instead of blocking the test. The file has to stay open
  // until the command is over.
  int Run(std::vector<std::string> arguments = {"Mesa"}, const std::string& typed = "") {
    Write_File("typed", typed);
    File input;
    input.Open("typed", O_RDONLY);
    arguments.push_back("DDIR=" + (base / "objetos").native());
    return test::Run_Command({.program = test::System_Directory() / "runkiv",
                              .arguments = arguments,
                              .input = input.Get()})
        .exitCode;
  }

  // Downloads come without permissions.
  void StageNextVersion(const std::string& program) {
    Write_File(base / "objetos/update.ver", "");
    Write_File(next / "objetos/kiv", program);
    Write_File(next / "objetos/cur.ver", "two\r\n");
    Write_File(next / "objetos/mesa/kept.fed", "kept");
    FileList list;
    // The list uses names in the Windows form: objetos\kiv.exe stands for the file objetos/kiv.
    for (const std::string name : {"objetos\\kiv.exe", "objetos\\mesa\\kept.fed"}) {
      list.Merge({.flag = kCheckedAtStart,
                  .name = name,
                  .crc = File_Crc32(Program_Path(next) + '\\' + name)});
    }
    // Written once the files are in place, since it records their checksums. A test that wants a
    // mismatch changes a file after this.
    Write_File_List(Program_Path(next / "objetos/next version.aa"), list);
  }

  std::string Log() const { return Read_File(base / "maestros/hoy/qz.log"); }
  // Looks through the whole log, which nothing here clears between runs, so it serves to show that
  // no launch has happened up to now.
  bool Launched() const { return Log().find("Ejecutando aplicacion") != std::string::npos; }
  // Waits, because a started program may write its line after the launcher has returned. The whole
  // content is compared, so an extra or misplaced start before the expected one fails as well.
  static bool RunsBecome(const std::string& runs) {
    return Wait_Until([&] { return Read_File("runs") == runs; });
  }

  const fs::path base = fs::current_path() / "My App";
  const fs::path next = base / "versions/one/next version";
  const fs::path backsteps = base / "versions/backstep";
};

TEST_F(Launcher, StartsTheProgramOnlyWhenItShould) {
  // Exit code 1 does not tell whether the program was started, as the successful start further
  // down gives it too. The log and runs decide that.
  EXPECT_EQ(Run({"RQZ_NO_FED", "Mesa"}), 1);
  {
    // Takes the lock under the name that the launcher derives from its working directory, with
    // backslashes turned into underscores. The block ends the hold before the next start.
    InstanceLock other;
    std::string name = Program_Path(fs::current_path());
    std::ranges::replace(name, '\\', '_');
    other.Acquire(name);
    Run();
    EXPECT_THAT(Log(), testing::ContainsRegex(
                           "\nRUNKIV \\([0-9A-F]+\\) [0-9]{14} : Error. Archivo de memoria"));
  }
  // An entry that does not match the installed program makes the launcher ask whether to go on,
  // and the empty input counts as a refusal.
  Write_File(base / "objetos/mesa.aa", "X`X`a`objetos\\kiv.exe`20240101`000000`0`1`0``\n");
  Run();
  EXPECT_THAT(Log(), HasSubstr("Usuario cancelo ejecucion"));
  EXPECT_FALSE(Launched());

  fs::remove(base / "objetos/mesa.aa");
  EXPECT_EQ(Run({"Mesa", "X=/usr"}), 1);
  // "Mesa" reaches the program in lower case. A single line also proves that none of the starts
  // above ran it.
  EXPECT_TRUE(RunsBecome("v1 mesa\n"));
  fs::remove(base / "objetos/kiv");
  EXPECT_EQ(Run(), 2);
}

TEST_F(Launcher, AppliesMarkedFoldersOnly) {
  for (const std::string folder : {"mesa", "a copy", "unmarked"}) {
    Write_File(base / "versions/one" / folder / "objetos" / folder, "");
    // "a copy" gets the mark too and still must not be applied, so the mark alone is not enough.
    if (folder != "unmarked") Write_File(base / "versions/one" / folder / "do.copy", "");
  }
  // Upper-case names have to replace objetos/kiv, not add a second file beside it.
  Write_File(base / "versions/one/mesa/OBJETOS/KIV", Program_Text("v2"));
  // Replacing the program needs a new generation, so this one must move from backstep1 to
  // backstep2.
  Write_File(backsteps / "backstep1/earlier", "");
  Run();
  EXPECT_TRUE(RunsBecome("v2 mesa\n"));
  EXPECT_TRUE(fs::exists(base / "objetos/mesa") && fs::exists(backsteps / "backstep2/earlier"));
  EXPECT_FALSE(fs::exists(base / "objetos/a copy") || fs::exists(base / "objetos/unmarked"));
  EXPECT_TRUE(fs::is_empty(base / "versions/one/mesa"));
}

TEST_F(Launcher, InstallsTheNextVersionAndSetsJunkAside) {
  StageNextVersion(Program_Text("v2"));
  for (const char* file : {"old.dll", "notes.txt", "runkiv.exe", "gone/old.fed"})
    Write_File(base / "objetos" / file, "");
  Write_File("elsewhere/precious", "");
  // The clean-up must not follow the link, or it would take files from a folder outside the
  // installation.
  fs::create_directory_symlink(fs::absolute("elsewhere"), base / "objetos/link");
  Run();
  // The new program is run once with "nuevo" to finish its installation, and then started as
  // usual.
  EXPECT_TRUE(RunsBecome("v2 nuevo\nv2 mesa\n"));
  for (const char* kept :
       {"notes.txt", "runkiv.exe", "mesa/kept.fed", "link/precious", "updated.ver"}) {
    EXPECT_TRUE(fs::exists(base / "objetos" / kept)) << kept;
  }
  for (const char* gone : {"old.dll", "gone", "update.ver", "next version.aa"}) {
    EXPECT_FALSE(fs::exists(base / "objetos" / gone)) << gone;
  }
  // What the new version does not bring is moved to the newest generation under its old relative
  // path, from where a rollback can bring it back.
  EXPECT_TRUE(fs::exists(backsteps / "backstep1/objetos/gone/old.fed"));
}

TEST_F(Launcher, RunsTheCommandThatTheNewVersionLeaves) {
  Write_Program("instead", Program_Text("instead"));
  StageNextVersion(Program_Text("v2", R"(echo '"instead"' > "My App/objetos/abort.ver")"));
  Run();
  // The command takes the place of the usual start, so there is no "v2 mesa". It gets no argument,
  // hence the blank before the line end.
  EXPECT_TRUE(RunsBecome("v2 nuevo\ninstead \n"));
}

TEST_F(Launcher, NeitherRunsNorDeletesForAVersionThatDoesNotCheck) {
  Write_File(base / "objetos/old.dll", "");
  // In turn: no folder at all, a program that no longer has its listed checksum, a list cut off in
  // the middle of an entry, and a list naming a missing file above the folder.
  const std::function<void()> spoilers[] = {
      [&] { fs::remove_all(next); },
      [&] { Write_File(next / "objetos/kiv", Program_Text("tampered")); },
      [&] { Write_File(next / "objetos/next version.aa", "X`X`a`objetos\\k"); },
      [&] { Write_File(next / "objetos/next version.aa", "X`X`a`..\\missing```0`0`0``\n"); },
  };
  Write_File(base / "objetos/old.aa", "");
  for (const auto& spoil : spoilers) {
    StageNextVersion(Program_Text("v2"));
    spoil();
    Run();
    EXPECT_FALSE(Launched());
    // Nothing may be set aside before the new version has passed its check, and the update has to
    // remain pending.
    for (const char* kept : {"old.dll", "old.aa", "update.ver"})
      EXPECT_TRUE(fs::exists(base / "objetos" / kept));
  }
}

TEST_F(Launcher, FinishesAnUpdateThatWasCutShort) {
  StageNextVersion(Program_Text("v2"));
  // The lock keeps the launcher from replacing the program, so that it can be caught halfway
  // through the update.
  File held;
  held.Open(base / "objetos/kiv", O_RDONLY);
  held.LockShared();
  {
    const test::Child killed({.program = test::System_Directory() / "runkiv",
                              .arguments = {"mesa", "ddir=" + (base / "objetos").native()}});
    // Once cur.ver says "two", some files are new while the program is still the old one.
    ASSERT_TRUE(Wait_Until([&] { return Read_File(base / "objetos/cur.ver") == "two\r\n"; }));
  }
  held.Close();
  // cur.ver now names version two, yet the rest of the files still lies under versions/one. The
  // launcher has to find it there to finish.
  Run();
  EXPECT_TRUE(RunsBecome("v2 nuevo\nv2 mesa\n"));
}

TEST_F(Launcher, KeepsTheUpdatePendingWhenTheNewProgramCannotStart) {
  StageNextVersion("not a program");
  Run();
  EXPECT_TRUE(fs::exists(base / "objetos/update.ver"));
  EXPECT_FALSE(fs::exists(base / "objetos/updated.ver"));
}

TEST_F(Launcher, RollsBackAStepOrAVersion) {
  // Access_Code depends on this key, so it has to be set before a code is worked out here or in
  // the launcher.
  test::Set_Variable("QZ_BACKSTEP_KEY", "support");
  for (const std::string step : {"1", "2", "3", "4"}) {
    Write_File(backsteps / ("backstep" + step) / "objetos/kiv", Program_Text("before" + step));
  }
  // Marks where a version began: a code ending in "V" goes back to this generation, a plain code
  // takes one step.
  Write_File(backsteps / "backstep3/bstype", "Next Version\r\n");
  Write_File(base / "objetos/new.fed", "");
  Write_File("outside", "");
  // Lists files that the generation added, which a rollback deletes. The entries differ in
  // trailing blank and line end, and the second lies outside the installation, so it must be left
  // alone.
  Write_File(backsteps / "backstep1/bsnews",
             fmt::format("{} \r\n{}\n", Program_Path(base / "objetos/new.fed"),
                         Program_Path(base / "../outside")));
  // A wrong code first, then today's and tomorrow's, in case the test runs across midnight.
  auto codes = [](std::string_view wrong, std::string_view suffix) {
    const std::time_t now = std::time(nullptr);
    // For example, codes("xxxx", "V") gives the line xxxx, then today's code with V, then that of
    // an hour from now with V.
    return fmt::format("{3}\n{0}{2}\n{1}{2}\n", Access_Code(now), Access_Code(now + 3600), suffix,
                       wrong);
  };

  Run({"mesa", "/u"}, "xxxx\n");
  EXPECT_THAT(Log(), HasSubstr("contrasena incorrecta"));
  Run({"mesa", "/u"}, codes("xxxx", ""));
  EXPECT_TRUE(RunsBecome("before1 mesa\n"));
  EXPECT_FALSE(fs::exists(base / "objetos/new.fed"));
  EXPECT_TRUE(fs::exists("outside"));

  File held;
  held.Open(base / "objetos/kiv", O_RDONLY);
  // With the program locked, the rollback cannot be done and must leave the generations as they
  // are.
  held.LockShared();
  Run({"mesa", "/u"}, codes("xxxx", "V"));
  EXPECT_TRUE(fs::exists(backsteps / "backstep3"));
  held.Close();
  // The "V" of a refused code holds for the rest of the dialog.
  Run({"mesa", "/u"}, codes("xxxxV", ""));
  // The first rollback used up generation 1 and moved 2, 3 and 4 down to 1, 2 and 3. Going back a
  // version then ends at the marked one, now 2, so "before3" runs and "before4" becomes backstep1.
  EXPECT_TRUE(RunsBecome("before1 mesa\nbefore3 mesa\n"));
  EXPECT_EQ(Read_File(backsteps / "backstep1/objetos/kiv"), Program_Text("before4"));
  EXPECT_FALSE(fs::exists(backsteps / "backstep2"));
}

// The main program's updater keeps what it replaces, and notes what it adds, as it moves a
// download.
TEST_F(Launcher, RollsBackAnUpdatersGenerationToTheEarlierTree) {
  test::Set_Variable("QZ_BACKSTEP_KEY", "support");
  Write_File(base / "objetos/mesa/d0001.fed", "modulo viejo");
  Write_File(base / "objetos/mesa/tablas/precios.dat", "precios viejos");
  Write_File(base / "objetos/leeme.txt", "igual");
  // A copy of the tree before the update, to compare with after the rollback.
  fs::copy(base / "objetos", "earlier", fs::copy_options::recursive);

  Write_File("download/objetos/mesa/d0001.fed", "modulo nuevo");
  Write_File("download/objetos/mesa/tablas/precios.dat", "precios nuevos");
  // A new file in a new folder: the rollback has to remove both, or diff would report the folder.
  Write_File("download/objetos/mesa/tablas/nuevas/tasas.dat", "tasas");
  Write_File("download/objetos/extra.fed", "extra");
  // Frees backstep1 first, so that the copies saved during the move do not mix with those of an
  // earlier update.
  Rotate_Backsteps(Program_Path(base));
  ASSERT_EQ(Tree_Copy("download", Program_Path(base),
                      {.mode = FileOperation::Move,
                       .clear = true,
                       .recursive = true,
                       .saveBackstep =
                           [&](const std::string& target) {
                             return Save_Backstep_Copy(Program_Path(base), target).error;
                           }}),
            0);
  Write_File(backsteps / "backstep1/bstype", "mesa\r\n");
  ASSERT_EQ(Read_File(base / "objetos/mesa/tablas/nuevas/tasas.dat"), "tasas");

  Run({"mesa", "/u"},
      Access_Code(std::time(nullptr)) + "\n" + Access_Code(std::time(nullptr) + 3600) + "\n");
  const test::Outcome difference =
      test::Run_Command({.program = "diff", .arguments = {"-r", "earlier", base / "objetos"}});
  EXPECT_EQ(difference.exitCode, 0) << difference.output;
  EXPECT_FALSE(fs::exists(backsteps / "backstep1"));
}

// Each pause takes a second of a clock that moves for nothing else.
class Held : public Launcher, public Progress {
 protected:
  void Show_Progress_Text(std::string_view text) override { texts.emplace_back(text); }
  void Step() override {}
  // Moves the clock instead of sleeping, so a wait of 90 seconds takes no real time.
  void Pause(std::chrono::milliseconds) override { clock.Advance(1s); }

  int MoveUpdate() {
    // The argument is quoted because the path holds a blank.
    const CRunKiv run("\"ddir=" + Program_Path(base / "objetos") + '"', ".");
    HeldFiles held(run, *this);
    // The callback keeps a pointer to held, which therefore has to live until the copy is over.
    return Tree_Copy("update", run.Ddir(),
                     {.mode = FileOperation::Move,
                      .clear = true,
                      .progress = std::bind_front(&HeldFiles::Copy_Progress_Callback, &held)});
  }

  ManualClock clock{0};
  std::vector<std::string> texts;
};

TEST_F(Held, ARunningDaemonIsStoppedRenamedAwayAndRestarted) {
  // A real binary, because a running script would keep the shell's file in use and not its own.
  fs::copy_file("/bin/sleep", base / "objetos/kivd");
  const test::Child running({.program = base / "objetos/kivd", .arguments = {"600"}});
  Write_File("update/kivd", "#!/bin/sh\necho \"$@\" >> runs\n");
  for (const std::string name : {"a", "b", "elsewhere"}) {
    // "objetos2" begins with the same letters as "objetos", so comparing paths by their beginning
    // alone would wrongly take in this daemon.
    const fs::path folder = base / (name == "elsewhere" ? "objetos2" : "objetos");
    daemon_settings::Write_Text(daemon_settings::Key(name), "Program",
                                Program_Path(folder / "RunKiv.exe"));
    daemon_settings::Write_Text(daemon_settings::Key(name), "DaemonSwitches", "A");
  }

  EXPECT_EQ(MoveUpdate(), 0);
  // The process takes no notice of the request to stop, so the full wait passes: 90 pauses of one
  // second. After that the file is renamed out of the way.
  EXPECT_EQ(clock.SystemTime(), 90s);
  EXPECT_THAT(texts.front(), HasSubstr("de 90 segundos"));
  EXPECT_TRUE(fs::exists(base / "objetos/TERMINAR") && fs::exists(base / "objetos/kivd.old"));
  EXPECT_EQ(daemon_settings::Read_Text(daemon_settings::Key("b"), "DaemonSwitches"), "AD");
  EXPECT_EQ(daemon_settings::Read_Text(daemon_settings::Key("elsewhere"), "DaemonSwitches"), "A");
  // The two daemons may write in either order, so the length is compared: two lines of 10
  // characters make 20.
  EXPECT_TRUE(
      Wait_Until([] { return Read_File("runs").size() == 2 * std::strlen("R 00:00 a\n"); }));
}

TEST_F(Held, OtherFailuresLeaveTheTargetInPlace) {
  Write_File("update/kiv", "new");
  File source;
  source.Open("update/kiv", O_RDONLY);
  // Here the source is locked, not the target, so moving the target aside would not help and the
  // old program has to stay.
  source.LockExclusive();
  EXPECT_NE(MoveUpdate(), 0);
  EXPECT_EQ(Read_File(base / "objetos/kiv"), Program_Text("v1"));

  source.Close();
  fs::remove(base / "objetos/kiv");
  // A folder where the program should go cannot be cured by waiting, so the move has to fail
  // without a pause, as the unchanged clock shows.
  fs::create_directory(base / "objetos/kiv");
  const auto before = clock.SystemTime();
  EXPECT_NE(MoveUpdate(), 0);
  EXPECT_EQ(clock.SystemTime(), before);
}

}  // namespace
}  // namespace kiv::runkiv
