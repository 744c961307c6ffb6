// The launcher on a private installation, with updates that cannot be moved whole, a launcher
// killed in the middle of one, damaged file lists and a rollback without a key.
#include <gmock/gmock.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "faults/launcher/installed_trees.h"
#include "platform/file.h"
#include "qz/base/updates/file_list.h"
#include "runkiv/rollback.h"
#include "support/children.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::OwnMount;
using test::Read_File;
using test::Wait_Until;
using test::Write_File;
using testing::HasSubstr;
using testing::Not;

// While it lives, the file can be neither written, renamed, linked nor removed, by root neither,
// wherever it is moved meanwhile.
class Immutable {
 public:
  explicit Immutable(const fs::path& path) {
    EXPECT_TRUE(!Failed(file_.Open(path, O_RDONLY)) && Set(true))
        << path << ": " << std::strerror(errno);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  ~Immutable() { Set(false); }

 private:
  bool Set(bool immutable) const {
    int flags = 0;
    if (ioctl(file_.Get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ioctl(file_.Get(), FS_IOC_SETFLAGS, &flags) == 0;
  }

  File file_;
};

enum class Kind { Pending, NextVersion };

// The installation "My App" runs version one. Its update replaces the program, its version
// name and a module, adds a folder, and ends with objetos/zz.fed.
class Update : public testing::TestWithParam<Kind> {
 protected:
  Update() {
    Write_File(base / "objetos/kiv", Program_Text("v1"));
    fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
    Write_File(base / "objetos/cur.ver", "one\r\n");
    Write_File(base / "objetos/mesa/a.fed", "old a");
    Write_File(backsteps / "backstep1/earlier", "");

    Write_File(update / "objetos/kiv", Program_Text("v2"));
    Write_File(update / "objetos/cur.ver", "two\r\n");
    Write_File(update / "objetos/mesa/a.fed", "new a");
    Write_File(update / "objetos/mesa/nuevo/b.fed", "new b");
    Write_File(update / "objetos/zz.fed", "new zz");
    Write_File(update / "objetos/zzz/c.fed", "new c");
    if (GetParam() == Kind::Pending) {
      Write_File(update / "do.copy", "ACTUALIZA");
    } else {
      Write_File(base / "objetos/update.ver", "");
    }
  }

  Command Launcher() const {
    return {.program = test::System_Directory() / "runkiv",
            .arguments = {"Mesa", "DDIR=" + (base / "objetos").native()}};
  }

  // What the installation and the update hold now, to compare with later.
  void Keep_Both() {
    fs::copy(base / "objetos", "earlier", fs::copy_options::recursive);
    fs::copy(update, "staged", fs::copy_options::recursive);
  }

  // The earlier version whole, the update whole where it waits, and nothing left to block the
  // next start.
  void Expect_Earlier_Version_Kept() const {
    EXPECT_EQ(Differences("earlier", base / "objetos"), "");
    EXPECT_EQ(Differences("staged", update), "");
    EXPECT_FALSE(fs::exists(base / "versions/applying.ver") || fs::exists(base / "versions/undo"));
    EXPECT_TRUE(fs::exists(backsteps / "backstep1/earlier"));
    EXPECT_FALSE(fs::exists(backsteps / "backstep2"));
  }

  static void Expect_Told(const std::string& errors) {
    for (const char* told : {"No se pudo instalar la actualización", "could not be installed",
                             "Não foi possível instalar a atualização"}) {
      EXPECT_THAT(errors, HasSubstr(told));
    }
  }

  std::string Log() const { return Read_File(base / "maestros/hoy/qz.log"); }

  static bool RunsBecome(const std::string& runs) {
    return Wait_Until([&] { return Read_File("runs") == runs; });
  }

  // Something stops the move part of the way. Two starts in a row put the earlier version back,
  // say so and start it; once `clear` has taken the obstacle away, the update goes in.
  void Expect_Kept_Until_Cleared(const std::function<void()>& clear) {
    Keep_Both();
    for (const char* runs : {"v1 mesa\n", "v1 mesa\nv1 mesa\n"}) {
      const test::Outcome outcome = test::Run_Command(Launcher());
      EXPECT_EQ(outcome.exitCode, 1);
      Expect_Told(outcome.errors);
      EXPECT_THAT(outcome.errors, HasSubstr("was kept"));
      // The person who reads it finds the file by the path that Linux gives it.
      EXPECT_THAT(outcome.errors, HasSubstr(" (" + base.string() + "/objetos/"));
      EXPECT_THAT(Log(), HasSubstr("[Nombre_app = " + (base / "objetos/kiv").string() + "]"));
      EXPECT_THAT(Log(), HasSubstr("[Dir_base = " + base.string() + "]"));
      EXPECT_THAT(Log(), HasSubstr("[Dir_trabajo = " + fs::current_path().string() + "]"));
      ASSERT_TRUE(RunsBecome(runs)) << Read_File("runs");
      Expect_Earlier_Version_Kept();
    }

    clear();
    test::Run_Command(Launcher());
    EXPECT_TRUE(RunsBecome(GetParam() == Kind::Pending ? "v1 mesa\nv1 mesa\nv2 mesa\n"
                                                       : "v1 mesa\nv1 mesa\nv2 nuevo\nv2 mesa\n"))
        << Read_File("runs");
    EXPECT_EQ(Read_File(base / "objetos/zz.fed"), "new zz");
    EXPECT_EQ(Read_File(base / "objetos/mesa/nuevo/b.fed"), "new b");
    EXPECT_TRUE(fs::exists(backsteps / "backstep2/earlier"));
    EXPECT_FALSE(fs::exists(base / "versions/applying.ver") || fs::exists(base / "versions/undo"));
  }

  const fs::path base = fs::current_path() / "My App";
  const fs::path update =
      base / (GetParam() == Kind::Pending ? "versions/one/mesa" : "versions/one/next version");
  const fs::path backsteps = base / "versions/backstep";
};

INSTANTIATE_TEST_SUITE_P(Kinds, Update, testing::Values(Kind::Pending, Kind::NextVersion),
                         [](const auto& kind) {
                           return kind.param == Kind::Pending ? "Pending" : "NextVersion";
                         });

// A folder where the update has a file: as root too.
TEST_P(Update, AFailedMoveIsPutBackToldAndTheEarlierVersionStarts) {
  fs::create_directories(base / "objetos/zz.fed/inside");
  Expect_Kept_Until_Cleared([&] { fs::remove_all(base / "objetos/zz.fed"); });
}

// A file that cannot be written can be neither linked nor replaced, so what keeps it is a copy;
// but it was never replaced, and nothing is put back over it.
TEST_P(Update, AFileThatCannotBeWrittenIsNotTakenForOneThatWasReplaced) {
  Write_File(base / "objetos/zz.fed", "old zz");
  std::optional<Immutable> unwritable(std::in_place, base / "objetos/zz.fed");
  Expect_Kept_Until_Cleared([&] { unwritable.reset(); });
}

// The same on a read-only mount, where no link into the installation's other folders can be made.
TEST_P(Update, AFileOnAReadOnlyMountIsNotTakenForOneThatWasReplaced) {
  std::optional<OwnMount> unwritable(std::in_place, base / "objetos/mesa", OwnMount::ReadOnly);
  Expect_Kept_Until_Cleared([&] { unwritable.reset(); });
}

// What an earlier attempt kept, and nobody can remove, does not stand in the way of the next.
TEST_P(Update, AKeptFileThatCannotBeRemovedDoesNotBlockTheNextAttempt) {
  Write_File(base / "versions/undo/0", "old a");
  const Immutable stuck(base / "versions/undo/0");
  ASSERT_EQ(test::Run_Command(Launcher()).exitCode, 1);
  EXPECT_TRUE(RunsBecome(GetParam() == Kind::Pending ? "v2 mesa\n" : "v2 nuevo\nv2 mesa\n"))
      << Read_File("runs");
  EXPECT_THAT(Log(), Not(HasSubstr("Error preparando la actualizacion")));
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "new a");
  EXPECT_FALSE(fs::exists(base / "versions/undo"));
  EXPECT_EQ(Read_File(base / "versions/undo.old/0"), "old a");
  EXPECT_THAT(Log(), HasSubstr("undo.old"));
}

// The disk fails while the update is put back: the user hears that the earlier version is not
// whole yet, not that it was kept, and nothing starts on the mixed installation, at this start or
// at a next one at which the disk still fails. Once the rest can be put back, the earlier version
// starts.
TEST_P(Update, AMoveThatCannotBePutBackIsNotCalledKept) {
  fs::create_directories(base / "objetos/zz.fed/inside");
  Keep_Both();
  Command failing = Launcher();
  failing.environment = test::Unrenamable_Files("versions/undo/");
  const test::Outcome failed = test::Run_Command(failing);
  for (const char* told : {"no se pudo restaurar del todo", "could not all be put back",
                           "não pôde ser restaurado por completo"}) {
    EXPECT_THAT(failed.errors, HasSubstr(told));
  }
  EXPECT_THAT(failed.errors, Not(HasSubstr("was kept")));
  EXPECT_THAT(Log(), HasSubstr("Error restaurando la version anterior"));
  EXPECT_TRUE(fs::exists(base / "versions/undo"));

  const test::Outcome stillFailing = test::Run_Command(failing);
  EXPECT_THAT(stillFailing.errors, HasSubstr("could not be wholly undone"));
  EXPECT_TRUE(fs::exists(base / "versions/undo"));
  for (const test::Outcome& stopped : {failed, stillFailing}) {
    EXPECT_NE(stopped.exitCode, 0);
    for (const char* told : {"la aplicación no se inicia", "the application does not start",
                             "a aplicação não é iniciada"}) {
      EXPECT_THAT(stopped.errors, HasSubstr(told));
    }
  }
  // The launcher notes each start before it makes it.
  EXPECT_THAT(Log(), Not(HasSubstr("Ejecutando aplicacion")));

  const test::Outcome next = test::Run_Command(Launcher());
  Expect_Told(next.errors);
  EXPECT_THAT(next.errors, HasSubstr("was kept"));
  ASSERT_TRUE(RunsBecome("v1 mesa\n")) << Read_File("runs");
  Expect_Earlier_Version_Kept();
}

// Killed while it waits for a file that a running program holds, the launcher has moved half of
// the update. The next start puts the earlier version back before it tries again; this retry
// finds a file where the update makes a folder, so the earlier version is what stays.
TEST_P(Update, AKilledMoveLeavesTheEarlierVersionWholeAtTheNextStart) {
  Write_File(base / "objetos/zz.fed", "old zz");
  Keep_Both();
  File held;
  held.Open(base / "objetos/zz.fed", O_RDONLY);
  held.LockShared();
  {
    const test::Child killed(Launcher());
    ASSERT_TRUE(Wait_Until([&] { return fs::exists(base / "objetos/mesa/nuevo/b.fed"); }));
    ASSERT_EQ(Read_File(base / "objetos/cur.ver"), "two\r\n");
  }
  held.Close();
  // Asked for only when a file stays held for seconds; it is no part of either version.
  fs::remove(base / "objetos/TERMINAR");
  Write_File(base / "objetos/zzz", "in the way");
  Write_File("earlier/zzz", "in the way");

  const test::Outcome outcome = test::Run_Command(Launcher());
  Expect_Told(outcome.errors);
  ASSERT_TRUE(RunsBecome("v1 mesa\n")) << Read_File("runs");
  Expect_Earlier_Version_Kept();
}

// A file that cannot be linked is kept as a copy, whose bytes only a sync of its own puts on the
// disk. The power goes while the launcher waits for a held file, after it has replaced one on
// another mount: the next start must still find the earlier bytes to put back.
TEST_P(Update, AKeptCopyOutlastsAPowerCutInTheMiddleOfTheMove) {
  Write_File(base / "objetos/zz.fed", "old zz");
  Keep_Both();
  const OwnMount mesa(base / "objetos/mesa", OwnMount::Writable);
  File held;
  held.Open(base / "objetos/zz.fed", O_RDONLY);
  held.LockShared();
  {
    Command launcher = Launcher();
    launcher.environment = test::Unsynced_Data("versions/undo/", "unsynced");
    const test::Child cut(launcher);
    ASSERT_TRUE(Wait_Until([&] { return fs::exists(base / "objetos/mesa/nuevo/b.fed"); }));
    ASSERT_EQ(Read_File(base / "objetos/mesa/a.fed"), "new a");
  }
  held.Close();
  EXPECT_EQ(test::Empty_Unsynced_Files("unsynced"), 0);
  fs::remove(base / "objetos/TERMINAR");
  Write_File(base / "objetos/zzz", "in the way");
  Write_File("earlier/zzz", "in the way");

  test::Run_Command(Launcher());
  ASSERT_TRUE(RunsBecome("v1 mesa\n")) << Read_File("runs");
  Expect_Earlier_Version_Kept();
}

// Kills at random moments of a move of 120 files: after the next start the installation is the
// earlier version or the new one, whole. That start finds a folder where the update's last file
// goes, so an update that was not yet taken is put back rather than finished.
TEST(KilledUpdate, LeavesOneVersionWholeAtAnyMoment) {
  constexpr int kRounds = 10;
  constexpr int kFiles = 60;
  std::mt19937 random(24);
  const auto stage = [](const fs::path& round) {
    const fs::path base = round / "My App";
    const fs::path update = base / "versions/one/mesa";
    Write_File(base / "objetos/kiv", Program_Text("v1"));
    fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
    Write_File(base / "objetos/cur.ver", "one\r\n");
    Write_File(update / "objetos/kiv", Program_Text("v2"));
    Write_File(update / "objetos/cur.ver", "two\r\n");
    for (int i = 0; i < kFiles; ++i) {
      Write_File(base / fmt::format("objetos/mesa/m{}.fed", i), fmt::format("old {}", i));
      Write_File(update / fmt::format("objetos/mesa/m{}.fed", i), fmt::format("new {}", i));
      Write_File(update / fmt::format("objetos/nuevo/n{}.fed", i), fmt::format("new {}", i));
    }
    fs::copy(base / "objetos", round / "old", fs::copy_options::recursive);
    fs::copy(base / "objetos", round / "new", fs::copy_options::recursive);
    fs::copy(update / "objetos", round / "new",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Write_File(update / "do.copy", "ACTUALIZA");
    return Command{.program = test::System_Directory() / "runkiv",
                   .arguments = {"Mesa", "DDIR=" + (base / "objetos").native()}};
  };

  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(test::Run_Command(stage("whole")).exitCode, 1);
  ASSERT_EQ(Differences("whole/new", "whole/My App/objetos"), "");
  const auto wholeMove = std::chrono::steady_clock::now() - started;

  int earlier = 0;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path folder = fmt::format("round{}", round);
    const fs::path base = folder / "My App";
    const Command launcher = stage(folder);
    {
      const test::Child killed(launcher);
      std::this_thread::sleep_for(std::uniform_int_distribution<std::chrono::nanoseconds::rep>(
                                      0, std::chrono::nanoseconds(wholeMove).count())(random) *
                                  std::chrono::nanoseconds(1));
    }
    Write_File(base / "versions/one/mesa/objetos/zzzz", "late");
    for (const char* tree : {"My App/objetos", "old", "new"})
      fs::create_directories(folder / tree / "zzzz/inside");

    test::Run_Command(launcher);
    const std::string toEarlier = Differences(folder / "old", base / "objetos");
    const std::string toNew = Differences(folder / "new", base / "objetos");
    EXPECT_TRUE(toEarlier.empty() || toNew.empty()) << "round " << round << '\n' << toEarlier;
    EXPECT_FALSE(fs::exists(base / "versions/undo")) << "round " << round;
    if (toEarlier.empty()) {
      ++earlier;
      EXPECT_TRUE(fs::exists(base / "versions/one/mesa/do.copy")) << "round " << round;
    }
  }
  std::cout << earlier << " of " << kRounds << " kills left the earlier version\n";
}

class NextVersionList : public Update {};
INSTANTIATE_TEST_SUITE_P(Kinds, NextVersionList, testing::Values(Kind::NextVersion),
                         [](const auto&) { return "NextVersion"; });

// The list format has no count nor end mark, so a list cut at a line end reads as a shorter one.
// One that does not name what its own update delivered is damaged: the version does not check,
// it is put back, and nothing is set aside, neither what the update delivered nor an old file.
TEST_P(NextVersionList, ThatDoesNotNameWhatItsUpdateDeliveredIsDamagedAndRemovesNothing) {
  FileList list;
  for (const std::string name : {"objetos\\kiv", "objetos\\mesa\\a.fed",
                                 "objetos\\mesa\\nuevo\\b.fed", "objetos\\zzz\\c.fed"}) {
    list.Merge({.type = 'F',
                .flag = kCheckedAtStart,
                .name = name,
                .date = "20261226",
                .time = "093000",
                .crc = File_Crc32(Program_Path(update) + '\\' + name)});
  }
  const fs::path listFile = update / "objetos/next version.aa";
  ASSERT_TRUE(Write_File_List(Program_Path(listFile), list));
  const std::string whole = Read_File(listFile);
  Write_File(listFile, whole.substr(0, whole.find('\n', whole.find('\n') + 1) + 1));
  Write_File(base / "objetos/old.dll", "old");
  Keep_Both();

  test::Run_Command(Launcher());
  EXPECT_THAT(Log(), HasSubstr("Error en chequeo de archivos"));
  EXPECT_THAT(Log(), Not(HasSubstr("Ejecutando aplicacion")));
  Expect_Earlier_Version_Kept();
  EXPECT_FALSE(fs::exists(backsteps / "backstep1/objetos"));

  Write_File(listFile, whole);
  test::Run_Command(Launcher());
  ASSERT_TRUE(RunsBecome("v2 nuevo\nv2 mesa\n")) << Read_File("runs");
  EXPECT_EQ(Read_File(base / "objetos/zzz/c.fed"), "new c");
  EXPECT_EQ(Read_File(base / "objetos/mesa/nuevo/b.fed"), "new b");
  EXPECT_EQ(Read_File(backsteps / "backstep1/objetos/old.dll"), "old");
  EXPECT_FALSE(fs::exists(base / "objetos/old.dll"));
}

// A start that finds the next version already in place, because its marker could not be removed
// (or an earlier start was killed after the version stayed), has no record of what the version
// brought. What is left of the lists, here one that an earlier version left behind, must not take
// the version's files for junk.
TEST_P(NextVersionList, ThatALaterStartFindsInPlaceRemovesNothingThatTheVersionBrought) {
  FileList list;
  for (const std::string name : {"objetos\\kiv", "objetos\\mesa\\a.fed",
                                 "objetos\\mesa\\nuevo\\b.fed", "objetos\\zzz\\c.fed"}) {
    list.Merge({.type = 'F', .flag = 'N', .name = name, .date = "20261226", .time = "093000"});
  }
  ASSERT_TRUE(Write_File_List(Program_Path(update / "objetos/next version.aa"), list));
  FileList earlier;
  earlier.Merge({.type = 'X', .flag = 'N', .name = "objetos\\kiv", .date = "20250101"});
  const fs::path left = base / "objetos/next version earlier.aa";
  ASSERT_TRUE(Write_File_List(Program_Path(left), earlier));
  const Immutable leftList(left);
  const Immutable marker(base / "objetos/update.ver");
  Keep_Both();

  for (const char* runs : {"v2 nuevo\nv2 mesa\n", "v2 nuevo\nv2 mesa\nv2 nuevo\nv2 mesa\n"}) {
    test::Run_Command(Launcher());
    ASSERT_TRUE(RunsBecome(runs)) << Read_File("runs");
    for (const char* brought : {"objetos/mesa/a.fed", "objetos/mesa/nuevo/b.fed",
                                "objetos/zzz/c.fed", "objetos/zz.fed"}) {
      EXPECT_EQ(Read_File(base / brought), Read_File(fs::path("staged") / brought)) << brought;
    }
    EXPECT_FALSE(fs::exists(backsteps / "backstep1/objetos")) << runs;
  }
}

class Start : public testing::Test {
 protected:
  Start() {
    Write_File(base / "objetos/kiv", Program_Text("v1"));
    fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
    Write_File(base / "objetos/cur.ver", "one\r\n");
  }

  test::Outcome Run(std::vector<std::string> arguments, const std::string& typed = "") {
    Write_File("typed", typed);
    File input;
    input.Open("typed", O_RDONLY);
    arguments.push_back("DDIR=" + (base / "objetos").native());
    return test::Run_Command({.program = test::System_Directory() / "runkiv",
                              .arguments = arguments,
                              .input = input.Get()});
  }

  std::string Log() const { return Read_File(base / "maestros/hoy/qz.log"); }
  bool Launched() const { return Log().find("Ejecutando aplicacion") != std::string::npos; }

  const fs::path base = fs::current_path() / "My App";
};

// A list that names no file is no list with nothing to check: an empty one, one of header lines
// or blank lines only, or garbage that happens to fall into fields.
TEST_F(Start, AListThatNamesNoFileFailsTheCheck) {
  std::mt19937 random(24);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string garbage;
  for (int record = 0; record < 20; ++record) {
    for (int field = 0; field < 10; ++field) {
      for (int length = byte(random) % 40; length > 0; --length) {
        const char c = static_cast<char>(byte(random));
        if (c != '`' && c != '\n' && c != '\r' && c != '$') garbage += c;
      }
      garbage += '`';
    }
    garbage += '\n';
  }
  for (const std::string& list :
       {std::string(), std::string("$DIRECTO\r\n$x\r\n"), std::string("\r\n\n  \r\n"), garbage}) {
    fs::remove(base / "maestros/hoy/qz.log");
    Write_File(base / "objetos/mesa.aa", list);
    Run({"Mesa"});
    EXPECT_THAT(Log(), HasSubstr("Error en chequeo de archivos")) << list;
    EXPECT_FALSE(Launched()) << list;
  }
}

// An empty key would give a code that anybody can work out.
TEST_F(Start, ARollbackWithoutAKeyIsRefused) {
  test::Set_Variable("QZ_BACKSTEP_KEY", "");
  Write_File(base / "versions/backstep/backstep1/objetos/kiv", Program_Text("before"));
  const std::time_t now = std::time(nullptr);
  const test::Outcome outcome =
      Run({"Mesa", "/U"}, Access_Code(now) + "\n" + Access_Code(now + 3600) + "\n");
  EXPECT_EQ(outcome.exitCode, 1);
  for (const char* told :
       {"no tiene clave de regreso", "has no rollback key", "não tem chave de retorno"}) {
    EXPECT_THAT(outcome.errors, HasSubstr(told));
  }
  EXPECT_FALSE(Launched());
  EXPECT_EQ(Read_File(base / "objetos/kiv"), Program_Text("v1"));
  EXPECT_TRUE(fs::exists(base / "versions/backstep/backstep1/objetos/kiv"));
}

}  // namespace
}  // namespace kiv::runkiv
