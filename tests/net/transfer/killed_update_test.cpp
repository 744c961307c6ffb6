// The main program's updater killed in the middle of moving a version over the installation at
// once: no launcher starts a mix of the two versions, the next check installs the version whole,
// and its backstep is one generation that a rollback of one step undoes whole. The markers that end
// an update, which a rollback and the launcher read, are written or the update fails.
#include <sys/stat.h>

#include <optional>

#include "agent_fixture.h"
#include "runkiv/rollback.h"
#include "support/children.h"
#include "support/failing_files/failing_files.h"
#include "support/locations.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

constexpr int kFolders = 5;
constexpr int kFilesInFolder = 8;
constexpr int kNewFiles = 8;

// A main program that notes its version in `runs`, in the folder the launcher starts it in.
std::string Program_Text(std::string_view version) {
  return fmt::format("#!/bin/sh\necho {} \"$1\" >> runs\n", version);
}

// Both stand-ins at once: the failing files, and a disk with room for the update.
std::vector<std::string> Killed_In_Write_With_Room(std::string_view text) {
  return test::With_Roomy_Disk(test::Killed_In_Write(text));
}

// The update replaces the program and the modules of every folder, in the order of their names,
// and adds modules to a folder of their own.
class DirectUpdate : public AgentFixture {
 protected:
  explicit DirectUpdate(std::string_view header = "$DIRECTO") {
    test::Set_Variable("QZ_BACKSTEP_KEY", "support");
    Write_File(base / "objetos/cur.ver", "v1\r\n");
    Write_File(base / "versions/backstep/backstep1/older", "");
    std::string list = fmt::format("{}\r\n", header);
    const auto offer = [&](const std::string& name, std::string_view earlier,
                           std::string_view later) {
      if (!earlier.empty()) Write_File(base / Linux_Path(name), earlier);
      Publish_Packed(remote / Linux_Path(name), later);
      list += List_Entry(name, later);
    };
    offer(R"(objetos\kiv)", Program_Text("v1"), Program_Text("v2"));
    fs::permissions(base / "objetos/kiv", fs::perms::owner_all);
    for (int folder = 0; folder < kFolders; ++folder) {
      for (int file = 0; file < kFilesInFolder; ++file) {
        offer(fmt::format(R"(objetos\m{}\f{}.fed)", folder, file),
              fmt::format("old {} {}", folder, file), fmt::format("new {} {}", folder, file));
      }
    }
    for (int file = 0; file < kNewFiles; ++file)
      offer(fmt::format(R"(objetos\nuevo\n{}.fed)", file), "", fmt::format("new {}", file));
    Publish_Packed(remote / "objetos/mesa.aa", list, kPublished + 10);
    Publish(remote / "objetos/mesa.aa", list, kPublished + 10);
  }

  static std::string Linux_Path(std::string name) {
    std::ranges::replace(name, '\\', '/');
    return name;
  }

  std::unique_ptr<test::RunningProgram> StartCheck(int events,
                                                   std::vector<std::string> environment = {}) {
    options.environment = std::move(environment);
    return Start(To(server.Port()), events, [](Code& code) { Check_Directory(code, "Mesa"); });
  }

  // "old" or "new" when the installation holds one version whole; else what is mixed.
  std::string Installed() const {
    std::string old;
    std::string added;
    for (int folder = 0; folder < kFolders; ++folder) {
      for (int file = 0; file < kFilesInFolder; ++file) {
        const std::string text = Read_File(base / fmt::format("objetos/m{}/f{}.fed", folder, file));
        old += text.starts_with("old ") ? 'o' : text.starts_with("new ") ? 'n' : '?';
      }
    }
    for (int file = 0; file < kNewFiles; ++file)
      added += fs::is_regular_file(base / fmt::format("objetos/nuevo/n{}.fed", file)) ? 'n' : 'o';
    const std::string program = Read_File(base / "objetos/kiv") == Program_Text("v2") ? "n" : "o";
    const std::string all = program + old + added;
    if (all.find_first_not_of('o') == all.npos) return "old";
    if (all.find_first_not_of('n') == all.npos) return "new";
    return "mixed " + all;
  }

  // What the launcher started, as its program noted it. Another user starts it from a working
  // folder that every user may write.
  std::string Launch(bool rollback = false, std::vector<std::string> environment = {},
                     std::optional<uid_t> user = std::nullopt) const {
    const std::time_t now = std::time(nullptr);
    // Tomorrow's code too, in case the test runs across midnight.
    Write_File("typed", runkiv::Access_Code(now) + "\n" + runkiv::Access_Code(now + 3600) + "\n");
    File input;
    input.Open("typed", O_RDONLY);
    Command launcher{.program = test::System_Directory() / "runkiv",
                     .arguments = {"mesa", "DDIR=" + (base / "objetos").native()},
                     .environment = std::move(environment),
                     .input = input.Get()};
    if (rollback) launcher.arguments.emplace_back("/U");
    if (user) {
      launcher.directory = fs::absolute(fmt::format("in-{}", *user));
      fs::create_directories(launcher.directory);
      fs::permissions(launcher.directory, fs::perms::all);
      launcher.arguments.insert(launcher.arguments.begin(),
                                {fmt::format("--reuid={}", *user), fmt::format("--regid={}", *user),
                                 "--clear-groups", launcher.program.native()});
      launcher.program = "setpriv";
    }
    const fs::path runs = launcher.directory / "runs";
    fs::remove(runs);
    test::Run_Command(launcher);
    // The launcher does not wait for what it starts.
    test::Wait_Until([&] { return Read_File(runs).ends_with('\n'); });
    return Read_File(runs);
  }

  // The kill comes as the update keeps the first old file of the folder that `moment` names, or
  // lists the first new one.
  void Kill(std::string_view moment) {
    const auto killed =
        StartCheck(kFolders * kFilesInFolder + kNewFiles + 2, Killed_In_Write_With_Room(moment));
    const test::RunResult result = killed->Finish();
    ASSERT_NE(result.exitCode, 0) << "not killed in the move: " << result.log;
    ASSERT_THAT(Installed(), testing::StartsWith("mixed")) << "the kill came outside the move";
  }

  // One rotation for one update: the generation from before it is the second, and a rollback of
  // one step, by this user, brings back the earlier version whole.
  void Expect_One_Generation(std::optional<uid_t> user = std::nullopt) {
    EXPECT_TRUE(fs::exists(backsteps / "backstep2/older"));
    EXPECT_FALSE(fs::exists(backsteps / "backstep3"));
    EXPECT_EQ(Launch(/*rollback=*/true, {}, user), "v1 mesa\n");
    EXPECT_EQ(Installed(), "old");
    EXPECT_TRUE(fs::exists(backsteps / "backstep1/older"));
  }

  // The step mark is written through a link to a folder of its own, where no other file is
  // replaced, so that the stand-ins can fail or kill its writing alone. The mark that the link
  // finds is an empty one, which the update must write.
  void Link_Step_Mark() const {
    Write_File(base / "marks/backstep", "");
    fs::create_symlink(base / "marks/backstep", step);
  }

  // The text that the replacements of the files in the folder hold, and no other file's path.
  std::string Replacements_In(std::string_view folder) const {
    return (fs::canonical(base) / folder / ".kiv-").native();
  }

  const test::Nginx server;
  const fs::path remote = server / "mta/v1/mesa";
  const fs::path backsteps = base / "versions/backstep";
  const fs::path step = base / "objetos/backstep";
};

constexpr int kFilesInUpdate = 1 + kFolders * kFilesInFolder + kNewFiles;

// The kill comes at the moment that the parameter names.
class KilledDirectUpdate : public DirectUpdate, public testing::WithParamInterface<const char*> {
 protected:
  void Kill() { DirectUpdate::Kill(GetParam()); }
};

TEST_P(KilledDirectUpdate, LeavesNoMixedVersionForTheLauncherToStart) {
  ASSERT_NO_FATAL_FAILURE(Kill());
  const std::string started = Launch();
  const std::string installed = Installed();
  EXPECT_TRUE(installed == "old" || installed == "new") << installed << ", started " << started;
  EXPECT_EQ(started, installed == "new" ? "v2 mesa\n" : "v1 mesa\n");
  EXPECT_FALSE(fs::exists(base / "versions/undo"));

  // What came stays in the versions folder: the next check installs it without fetching it again.
  if (installed != "new") {
    EXPECT_THAT(Finish(*StartCheck(1)), ElementsAre("51")) << last.log;
  }
  EXPECT_EQ(Installed(), "new");
  EXPECT_EQ(Launch(), "v2 mesa\n");
  Expect_One_Generation();
}

TEST_P(KilledDirectUpdate, IsPutBackByTheNextCheckBeforeItLooks) {
  ASSERT_NO_FATAL_FAILURE(Kill());
  EXPECT_THAT(Finish(*StartCheck(1)), ElementsAre("51")) << last.log;
  EXPECT_EQ(Installed(), "new");
  EXPECT_THAT(last.log, HasSubstr("Actualizacion interrumpida"));
  Expect_One_Generation();
}

// One user's kiv is killed in the middle of its move, under the usual umask; another user, who may
// change the installation as much, starts the launcher next. It puts back what the first left half
// done, and once the update is in, that user's rollback takes it out whole.
TEST_P(KilledDirectUpdate, ForOneUserIsPutBackByAnotherUsersLauncher) {
  constexpr uid_t kOtherUser = 41002;
  for (fs::path folder = fs::current_path(); folder.has_relative_path();
       folder = folder.parent_path())
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
  for (fs::path folder = base; folder.has_relative_path(); folder = folder.parent_path())
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(base, fs::perms::all, fs::perm_options::add);
  // The installation's links to the build's programs stay as they are: a change of their modes
  // would be made to the build's own files, which `make run` then runs.
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  }
  const mode_t umaskBefore = umask(022);
  Kill();
  umask(umaskBefore);
  ASSERT_FALSE(HasFatalFailure());

  const std::string started = Launch(/*rollback=*/false, {}, kOtherUser);
  const std::string installed = Installed();
  EXPECT_TRUE(installed == "old" || installed == "new") << installed << ", started " << started;
  EXPECT_EQ(started, installed == "new" ? "v2 mesa\n" : "v1 mesa\n");
  EXPECT_FALSE(fs::exists(base / "versions/undo"));
  EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"), Not(HasSubstr("Error restaurando")));

  if (installed != "new") {
    EXPECT_THAT(Finish(*StartCheck(1)), ElementsAre("51")) << last.log;
  }
  EXPECT_EQ(Installed(), "new");
  Expect_One_Generation(kOtherUser);
}

// Into the first folder of modules, a later one, and while the first new module is listed.
INSTANTIATE_TEST_SUITE_P(Moments, KilledDirectUpdate,
                         testing::Values("backstep1/objetos/m0/", "backstep1/objetos/m3/",
                                         "backstep1/bsnews"),
                         [](const auto& moment) { return std::to_string(moment.index); });

// The new version's first run installs the update under the lock of the launcher that started it,
// and is killed in the middle of the move: that launcher puts the move back before it checks or
// starts anything, as any later holder of the installation would.
TEST_F(DirectUpdate, KilledInTheNewVersionsFirstRunIsPutBackBeforeItsLauncherStartsAnything) {
  ProgramBuilder first("nuevo");
  first.Header().networkFlags = kDirectNode;
  Print_Transfer_Events(first, kFolders * kFilesInFolder + kNewFiles + 2);
  const MessageHandle notice = Net_Event_Message(first);
  On_Arrival(first, notice, [&](Code& code) {
    code.If(notice["evento"] == kAgentConnectedEvent, [&] { Check_Directory(code, "Mesa"); });
    code.If(notice["evento"] == kAgentFailedEvent, [&] { code.Finish(); });
  });
  first.Start([&](Code& code) {
    Connect(code, To(server.Port()));
    Serve(code);
  });
  first.WriteTo(installation.Directory());
  // The earlier version's main program runs the first run as the real one does, from the folder
  // that holds the system's files.
  const fs::path system = installation.Directory();
  Write_File(
      base / "objetos/kiv",
      fmt::format("#!/bin/sh\n[ \"$1\" = nuevo ] && cd {0} && exec env DDIR={0} {1} nuevo\n{2}",
                  system.native(), (test::System_Directory() / "kiv").native(),
                  Program_Text("v1").substr(std::string_view("#!/bin/sh\n").size())));
  Write_File(base / "objetos/update.ver", "");
  Write_File(base / "versions/v1/next version/objetos/siguiente.txt", "siguiente");

  std::vector<std::string> environment = Killed_In_Write_With_Room("backstep1/objetos/m3/");
  environment.insert(environment.end(), {"QZLOGFILE=" + (base / "nuevo.log").native(), "QZLOG=1",
                                         "QZ_LOG_DETAIL=R", "QT_QPA_PLATFORM"});
  const std::string started = Launch(/*rollback=*/false, environment);
  EXPECT_THAT(Read_File(base / "maestros/hoy/qz.log"), HasSubstr("Actualizacion interrumpida"))
      << Read_File(base / "nuevo.log");
  EXPECT_EQ(Read_File(base / "objetos/siguiente.txt"), "siguiente");
  EXPECT_EQ(Installed(), "old");
  EXPECT_EQ(started, "v1 mesa\n");
  EXPECT_FALSE(fs::exists(base / "versions/undo"));

  EXPECT_THAT(Finish(*StartCheck(1)), ElementsAre("51")) << last.log;
  EXPECT_EQ(Installed(), "new");
}

// A file that cannot be moved fails the update, which puts back what it had moved: the earlier
// version stays whole, and the next check installs the update whole once nothing is in the way.
TEST_F(DirectUpdate, ThatFailsLeavesTheEarlierVersionWhole) {
  const fs::path inTheWay = base / "objetos/nuevo/n3.fed";
  fs::create_directories(inTheWay / "folder");
  const std::vector<std::string> events =
      Finish(*StartCheck(kFolders * kFilesInFolder + kNewFiles + 3));
  EXPECT_THAT(std::vector(events.end() - 2, events.end()), ElementsAre("107", "53"));
  EXPECT_EQ(Installed(), "old");
  EXPECT_EQ(Launch(), "v1 mesa\n");

  fs::remove_all(inTheWay);
  EXPECT_THAT(Finish(*StartCheck(1)), ElementsAre("51")) << last.log;
  EXPECT_EQ(Installed(), "new");
}

// A kill as the step mark is written: the notes of the move still stand, so the next check puts the
// move back and installs the update again, mark and all.
TEST_F(DirectUpdate, KilledAsItMarksTheStepIsInstalledAgainWithTheMark) {
  Link_Step_Mark();
  const test::RunResult killed =
      StartCheck(kFilesInUpdate + 1, Killed_In_Write_With_Room(Replacements_In("marks")))->Finish();
  ASSERT_NE(killed.exitCode, 0) << "not killed at the mark: " << killed.log;

  EXPECT_THAT(Finish(*StartCheck(1)), ElementsAre("51")) << last.log;
  EXPECT_EQ(Installed(), "new");
  EXPECT_EQ(Read_File(step), "STEP\r\n");
  EXPECT_EQ(Read_File(backsteps / "backstep1/bstype"), "mesa\r\n");
  Expect_One_Generation();
}

struct MarkerCase {
  std::string_view header;
  std::string_view folder;
  std::string_view marker;
  std::string_view text;
};

class UnwritableMarker : public testing::WithParamInterface<MarkerCase>, public DirectUpdate {
 protected:
  UnwritableMarker() : DirectUpdate(GetParam().header) { Link_Step_Mark(); }
};

// A marker that cannot be written fails the update, told as a failed move is, and the next check
// writes it; one that installs at once puts the earlier version back.
TEST_P(UnwritableMarker, FailsTheUpdateUntilTheNextCheckWritesIt) {
  const MarkerCase& marker = GetParam();
  const bool atOnce = marker.header == "$DIRECTO";
  const std::vector<std::string> events = Finish(
      *StartCheck(kFilesInUpdate + 1,
                  test::With_Roomy_Disk(test::Uncreatable_Files(Replacements_In(marker.folder)))));
  ASSERT_FALSE(events.empty()) << last.log;
  EXPECT_EQ(events.back(), "107") << last.log;
  EXPECT_THAT(last.log, HasSubstr("al escribir la marca"));
  EXPECT_NE(Read_File(base / marker.marker), fmt::format("{}\r\n", marker.text));
  if (atOnce) {
    EXPECT_EQ(Installed(), "old");
  }

  EXPECT_THAT(Finish(*StartCheck(1)), ElementsAre("51")) << last.log;
  EXPECT_EQ(Read_File(base / marker.marker), fmt::format("{}\r\n", marker.text));
  EXPECT_EQ(Read_File(backsteps / "backstep1/bstype"), "mesa\r\n");
  EXPECT_EQ(Read_File(step), "STEP\r\n");
  if (atOnce) {
    EXPECT_EQ(Installed(), "new");
    Expect_One_Generation();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Markers, UnwritableMarker,
    testing::Values(
        MarkerCase{"$PENDIENTE", "versions/v1/mesa", "versions/v1/mesa/end.ver", "PENDIENTE"},
        MarkerCase{"$ACTUALIZA", "versions/v1/mesa", "versions/v1/mesa/do.copy", "ACTUALIZA"},
        MarkerCase{"$PENDIENTE", "versions/backstep/backstep1",
                   "versions/backstep/backstep1/bstype", "mesa"},
        MarkerCase{"$PENDIENTE", "marks", "objetos/backstep", "STEP"},
        MarkerCase{"$DIRECTO", "versions/backstep/backstep1", "versions/backstep/backstep1/bstype",
                   "mesa"},
        MarkerCase{"$DIRECTO", "marks", "objetos/backstep", "STEP"}),
    [](const auto& marker) { return std::to_string(marker.index); });

}  // namespace
}  // namespace kiv::builder
