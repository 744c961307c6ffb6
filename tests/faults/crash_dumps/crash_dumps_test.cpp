// Real programs that crash, and the dumps that they leave in their working directory.
#include <gmock/gmock.h>
#include <sys/xattr.h>

#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "builder/builtins.h"
#include "support/low_disk/low_disk.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using test::Write_File;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::UnorderedElementsAreArray;

constexpr char kOwner[] = "user.kiv.program";

std::vector<std::string> Dumps_In(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".dmp")) names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

// The program that a dump names, or "" for none.
std::string Owner_Of(const fs::path& dump) {
  std::array<char, 4096> value{};
  const ssize_t size = getxattr(dump.c_str(), kOwner, value.data(), value.size());
  return size < 0 ? "" : std::string(value.data(), static_cast<size_t>(size));
}

void Write_Dump(const fs::path& path, const std::string& owner) {
  Write_File(path, "old");
  if (!owner.empty()) setxattr(path.c_str(), kOwner, owner.data(), owner.size(), 0);
}

// The dump that a report says it left, or "" when it names none.
std::string Dump_Named_In(const std::string& report) {
  static const std::regex named("in a dump file (\\S*)");
  std::smatch match;
  return std::regex_search(report, match, named) ? match[1].str() : "";
}

bool Is_Core(const fs::path& dump) {
  std::ifstream file(dump, std::ios::binary);
  std::array<char, 4> start{};
  file.read(start.data(), start.size());
  return std::string_view(start.data(), start.size()) ==
         "\x7F"
         "ELF";
}

// Stands for gcore on the PATH of a program. `script` runs with gcore's arguments "-o PREFIX
// PROCESS", and its working directory is the program's.
class FakeGcore {
 public:
  explicit FakeGcore(std::string_view script) {
    Write_File(folder / "gcore", fmt::format("#!/bin/sh\n{}\n", script));
    fs::permissions(folder / "gcore", fs::perms::owner_all);
  }

  std::string Path() const {
    const char* const path = std::getenv("PATH");
    return fmt::format("PATH={}:{}", folder.Path().string(), path ? path : "");
  }

  test::TempDirectory folder;
};

class Crash : public testing::Test {
 protected:
  // Unless a test gives its programs a disk of its own, they see one that seems half free, so that
  // what else the machine writes meanwhile cannot leave too little room for their dumps.
  static test::RunOptions With_Room(test::RunOptions options) {
    options.environment = test::With_Roomy_Disk(std::move(options.environment));
    return options;
  }

  // Writes a program that waits until it is ended.
  void Write_Waiting(const std::string& name, const Body& first = {}) {
    ProgramBuilder program(name);
    const uint16_t never = program.Event();
    program.Start([&](Code& code) {
      if (first) first(code);
      code.AllowDispatch();
      code.Print("listo");
      code.WaitFor(never);
    });
    program.WriteTo(installation.Directory());
  }

  std::unique_ptr<test::RunningProgram> Start_Written(const std::string& name,
                                                      const test::RunOptions& options = {}) {
    auto running = installation.Start(name, With_Room(options));
    EXPECT_TRUE(running->WaitForPrinted("listo"));
    return running;
  }

  std::unique_ptr<test::RunningProgram> Start_Waiting(const std::string& name,
                                                      const test::RunOptions& options = {},
                                                      const Body& first = {}) {
    Write_Waiting(name, first);
    return Start_Written(name, options);
  }

  static test::RunResult Finish_Crashed(test::RunningProgram& running) {
    test::RunResult result = running.Finish();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_THAT(result.errors, HasSubstr("Call Stack:"));
    return result;
  }

  test::RunResult Crash_Program(const test::RunOptions& options = {},
                                const std::string& name = "prueba", const Body& first = {}) {
    const auto running = Start_Waiting(name, options, first);
    running->Handle().Signal(SIGSEGV);
    return Finish_Crashed(*running);
  }

  // Gives the dump that the report names.
  std::string Crash_Named(const std::string& name) {
    const test::RunResult result = Crash_Program({}, name);
    std::string dump = Dump_Named_In(result.errors);
    EXPECT_NE(dump, "") << name << " named no dump:\n" << result.errors;
    return dump;
  }

  test::Installation installation;
};

TEST_F(Crash, KeepsTheFullDumpAndOnlyTheNewestFive) {
  for (int second = 0; second < 6; ++second)
    Write_File(installation / fmt::format("qz.20200101_00000{}.dmp", second), "old");
  Write_File(installation / "otro.dmp", "not one of ours");

  const test::RunResult result = Crash_Program();
  const std::vector<std::string> dumps = Dumps_In(installation.Directory());
  ASSERT_EQ(dumps.size(), 6) << fmt::format("{}", fmt::join(dumps, " "));
  EXPECT_THAT(std::vector(dumps.begin(), dumps.begin() + 5),
              ElementsAre("otro.dmp", "qz.20200101_000002.dmp", "qz.20200101_000003.dmp",
                          "qz.20200101_000004.dmp", "qz.20200101_000005.dmp"));
  EXPECT_EQ(Dump_Named_In(result.errors), dumps.back());
  EXPECT_THAT(result.log, HasSubstr("The dump of this error was saved in " + dumps.back()));
  EXPECT_TRUE(Is_Core(installation / dumps.back())) << dumps.back();
  EXPECT_GT(fs::file_size(installation / dumps.back()), 1 << 20);
}

// Programs that share a working directory each keep their own five; dumps that name no program,
// from before they were told apart, go with any program's.
TEST_F(Crash, KeepsTheNewestFiveOfEachProgram) {
  const fs::path first = installation / Crash_Named("mesa");
  const std::string mesa = Owner_Of(first);
  ASSERT_NE(mesa, "") << first;
  fs::remove(first);
  for (int second = 0; second < 6; ++second) {
    Write_Dump(installation / fmt::format("qz.20190101_00000{}.dmp", second), mesa);
    Write_Dump(installation / fmt::format("qz.20180101_00000{}.dmp", second), "");
  }

  const std::string again = Crash_Named("mesa");
  const std::string other = Crash_Named("caja");
  EXPECT_NE(Owner_Of(installation / other), mesa);
  EXPECT_THAT(Dumps_In(installation.Directory()),
              UnorderedElementsAreArray(std::vector<std::string>{
                  "qz.20190101_000002.dmp", "qz.20190101_000003.dmp", "qz.20190101_000004.dmp",
                  "qz.20190101_000005.dmp", again, other}));
}

// Each report names its own dump, and none replaces another's.
TEST_F(Crash, ProgramsThatCrashInTheSameSecondLeaveADumpEach) {
  std::vector<std::unique_ptr<test::RunningProgram>> running;
  for (const char* name : {"uno", "dos", "tres"}) running.push_back(Start_Waiting(name));
  for (const auto& program : running) program->Handle().Signal(SIGSEGV);

  std::vector<std::string> named;
  for (const auto& program : running)
    named.push_back(Dump_Named_In(Finish_Crashed(*program).errors));
  EXPECT_THAT(Dumps_In(installation.Directory()), UnorderedElementsAreArray(named));
  static const std::regex form("qz\\.[0-9]{8}_[0-9]{6}(-[23])?\\.dmp");
  for (const std::string& name : named) {
    EXPECT_TRUE(std::regex_match(name, form)) << name;
    EXPECT_TRUE(Is_Core(installation / name)) << name;
  }
}

// More crashes of one program in one second than dumps are kept: pruning frees the second's first
// names, and a later crash must not take one of them, or an earlier report would name its dump.
TEST_F(Crash, EachReportNamesItsOwnDumpThoughMoreThanFiveCrashInOneSecond) {
  const FakeGcore gcore(R"(printf %s "$3" > "$2.$3")");
  constexpr size_t kKept = 5;
  constexpr size_t kCrashes = kKept + 3;
  std::vector<std::unique_ptr<test::RunningProgram>> running;
  for (size_t crash = 0; crash < kCrashes; ++crash)
    running.push_back(Start_Waiting("prueba", {.environment = {gcore.Path()}}));

  std::map<std::string, std::vector<std::string>> crashesNaming;  // dump -> the processes
  for (const auto& program : running) {
    const std::string process = std::to_string(program->Handle().Id());
    program->Handle().Signal(SIGSEGV);
    const std::string dump = Dump_Named_In(Finish_Crashed(*program).errors);
    ASSERT_NE(dump, "") << process;
    crashesNaming[dump].push_back(process);
  }
  const std::vector<std::string> kept = Dumps_In(installation.Directory());
  EXPECT_EQ(kept.size(), kKept) << fmt::format("{}", fmt::join(kept, " "));
  for (const auto& [dump, processes] : crashesNaming) {
    EXPECT_EQ(processes.size(), 1)
        << dump << " is named by " << fmt::format("{}", fmt::join(processes, " "));
    if (fs::exists(installation / dump)) {
      EXPECT_EQ(test::Read_File(installation / dump), processes.front()) << dump;
    }
  }
}

// A dump can take seconds to write. One begun in the same second as an earlier crash whose dump
// later crashes pruned meanwhile must not take that dump's freed name when it is done, or the
// earlier report would name it.
TEST_F(Crash, ADumpThatTookLongNamesNoEarlierCrashsDump) {
  // gcore notes the name that it was given, and a held crash's waits until the test lets it go.
  const FakeGcore gcore(
      R"(echo "$3 $2" >> "$BEGAN"; while [ -n "$HOLD" ] && [ ! -e "$HOLD" ]; do sleep 0.01; done; )"
      R"(printf %s "$3" > "$2.$3")");
  const fs::path go = gcore.folder / "go";
  const fs::path began = gcore.folder / "began";
  const std::string noted = "BEGAN=" + began.native();
  std::map<std::string, std::vector<std::string>> crashesNaming;  // dump -> the processes
  std::vector<std::unique_ptr<test::RunningProgram>> later;
  for (int crash = 0; crash < 5; ++crash)
    later.push_back(Start_Waiting("prueba", {.environment = {gcore.Path(), noted}}));
  // The name that gcore was given for a process.
  const auto beganAs = [&](pid_t process) {
    std::istringstream lines(test::Read_File(began));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(std::to_string(process) + ' ')) return line.substr(line.find(' ') + 1);
    }
    return std::string();
  };

  // The held crash and the first begin their dumps in one second: a second that ends between
  // them is tried again.
  std::unique_ptr<test::RunningProgram> held;
  std::string firstDump;
  for (int attempt = 0; attempt < 5 && !held; ++attempt) {
    auto holding =
        Start_Waiting("prueba", {.environment = {gcore.Path(), noted, "HOLD=" + go.native()}});
    const auto first = Start_Waiting("prueba", {.environment = {gcore.Path(), noted}});
    holding->Handle().Signal(SIGSEGV);
    first->Handle().Signal(SIGSEGV);
    firstDump = Dump_Named_In(Finish_Crashed(*first).errors);
    crashesNaming[firstDump].push_back(std::to_string(first->Handle().Id()));
    ASSERT_TRUE(test::Wait_Until([&] { return !beganAs(holding->Handle().Id()).empty(); }));
    if (beganAs(holding->Handle().Id()) == beganAs(first->Handle().Id())) {
      held = std::move(holding);
    } else {
      Write_File(go, "");
      crashesNaming[Dump_Named_In(Finish_Crashed(*holding).errors)].push_back(
          std::to_string(holding->Handle().Id()));
      fs::remove(go);
    }
  }
  ASSERT_TRUE(held) << "no two crashes began their dumps in one second";

  // Five crashes of a later second leave the first crash's dump out of the newest five.
  const std::time_t firstSecond = std::time(nullptr);
  ASSERT_TRUE(test::Wait_Until([&] { return std::time(nullptr) != firstSecond; }));
  for (const auto& program : later) {
    program->Handle().Signal(SIGSEGV);
    crashesNaming[Dump_Named_In(Finish_Crashed(*program).errors)].push_back(
        std::to_string(program->Handle().Id()));
  }
  ASSERT_FALSE(fs::exists(installation / firstDump));
  Write_File(go, "");
  crashesNaming[Dump_Named_In(Finish_Crashed(*held).errors)].push_back(
      std::to_string(held->Handle().Id()));

  for (const auto& [dump, processes] : crashesNaming) {
    EXPECT_NE(dump, "");
    EXPECT_EQ(processes.size(), 1)
        << dump << " is named by " << fmt::format("{}", fmt::join(processes, " "));
    if (fs::exists(installation / dump)) {
      EXPECT_EQ(test::Read_File(installation / dump), processes.front()) << dump;
    }
  }
}

// Why no dump was written is said for a folder that cannot be written as for a full disk, wholly
// in the program's language.
TEST_F(Crash, SaysWhyThereIsNoDumpWhenItsFolderCannotBeWritten) {
  const struct {
    int language;
    std::string_view why;
  } cases[] = {
      {1, "No dump was written: its folder cannot be written (Read-only file system)"},
      {0,
       "No se ha escrito ningún volcado: no se puede escribir en su carpeta (sistema de archivos "
       "de solo lectura)"},
  };
  // The runs' logs go on outside, through links, so that the test sees the programs start.
  const test::TempDirectory elsewhere;
  for (const char* log : {"run1.log", "run2.log"}) {
    test::Write_File(elsewhere / log, "");
    fs::create_symlink(elsewhere / log, installation / log);
  }
  for (const auto& [language, why] : cases) {
    SCOPED_TRACE(why);
    Write_Waiting("prueba", [&](Code& code) { code.Do(Builtin(Fn::Idioma, {Expr(language)})); });
    const test::OwnMount unwritable(installation.Directory(), test::OwnMount::ReadOnly);
    const auto running = Start_Written("prueba");
    running->Handle().Signal(SIGSEGV);
    const test::RunResult result = Finish_Crashed(*running);
    EXPECT_THAT(Dumps_In(installation.Directory()), IsEmpty());
    EXPECT_THAT(result.errors, AllOf(HasSubstr(std::string(why)), Not(HasSubstr("dump file"))));
  }
}

TEST_F(Crash, WritesNoDumpThatWouldLeaveLessThanATenthOfTheDiskFree) {
  const struct {
    std::vector<std::string> disk;
    std::string_view why;
  } cases[] = {
      {test::Nearly_Full_Disk(), "No dump was written: less than a tenth of the disk is free"},
      {test::Disk_With_Room_For(1 << 20, installation.Directory()),
       "No dump was written: it would have left less than a tenth of the disk free"},
  };
  for (const auto& [disk, why] : cases) {
    SCOPED_TRACE(why);
    const test::RunResult result = Crash_Program({.environment = disk});
    EXPECT_THAT(Dumps_In(installation.Directory()), IsEmpty());
    EXPECT_THAT(result.errors, AllOf(HasSubstr(std::string(why)), Not(HasSubstr("dump file"))));
    EXPECT_THAT(result.log, AllOf(HasSubstr("Call Stack:"), HasSubstr(std::string(why))));
  }
  EXPECT_THAT(Crash_Program().errors, Not(HasSubstr("No dump")));
}

// A program whose language is Spanish hears in Spanish why there is no dump.
TEST_F(Crash, SaysInSpanishWhyThereIsNoDump) {
  const test::RunResult result =
      Crash_Program({.environment = test::Nearly_Full_Disk()}, "prueba",
                    [](Code& code) { code.Do(Builtin(Fn::Idioma, {Expr(0)})); });
  EXPECT_THAT(result.errors,
              AllOf(HasSubstr("Esta información se ha guardado en 'qz.log'."),
                    HasSubstr("No se ha escrito ningún volcado: queda libre menos de una décima "
                              "parte del disco"),
                    Not(HasSubstr("No dump"))));
}

// Writing a dump can take long, or never end: the log holds the report before it begins, and the
// dump's fate after.
TEST_F(Crash, LogsTheReportBeforeTheDumpIsWritten) {
  const FakeGcore gcore(
      "touch started\n"
      "while [ ! -e finish ]; do sleep 0.05; done\n"
      "exit 1");
  const auto running = Start_Waiting("prueba", {.environment = {gcore.Path()}});
  running->Handle().Signal(SIGSEGV);
  ASSERT_TRUE(test::Wait_Until([&] { return fs::exists(installation / "started"); }));
  EXPECT_THAT(running->Log(), HasSubstr("Call Stack:"));

  Write_File(installation / "finish", "");
  const test::RunResult result = Finish_Crashed(*running);
  EXPECT_THAT(Dumps_In(installation.Directory()), IsEmpty());
  EXPECT_THAT(result.errors,
              AllOf(Not(HasSubstr("dump file")), HasSubstr("MiniDumpWriteDump -FAILED")));
  EXPECT_THAT(result.log, HasSubstr("MiniDumpWriteDump -FAILED"));
}

// What gcore was writing when the program was ended goes with the next crash there.
TEST_F(Crash, RemovesWhatADumpEndedPartOfTheWayLeft) {
  const FakeGcore gcore(
      "printf 'cut' > \"$2.$3\"\n"
      "touch started\n"
      "while [ ! -e finish ]; do sleep 0.05; done\n"
      "exit 1");
  const auto running = Start_Waiting("prueba", {.environment = {gcore.Path()}});
  running->Handle().Signal(SIGSEGV);
  ASSERT_TRUE(test::Wait_Until([&] { return fs::exists(installation / "started"); }));
  running->Handle().Signal(SIGKILL);
  running->Finish();
  Write_File(installation / "finish", "");
  const auto unfinished = [&] {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(installation.Directory())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("qz.") && name.find(".dmp.") != std::string::npos) names.push_back(name);
    }
    return names;
  };
  ASSERT_EQ(unfinished().size(), 1);

  const std::string fresh = Dump_Named_In(Crash_Program().errors);
  EXPECT_THAT(unfinished(), IsEmpty());
  EXPECT_THAT(Dumps_In(installation.Directory()), ElementsAre(fresh));
}

// A dump that gcore left cut short is named, and counts among the five like any other.
TEST_F(Crash, NamesACutDumpAndKeepsItAmongTheFive) {
  for (int second = 0; second < 6; ++second)
    Write_Dump(installation / fmt::format("qz.20200101_00000{}.dmp", second), "");
  const FakeGcore gcore(R"(printf 'cut' > "$2.$3"; exit 1)");

  const test::RunResult result = Crash_Program({.environment = {gcore.Path()}});
  const std::string cut = Dump_Named_In(result.errors);
  EXPECT_EQ(test::Read_File(installation / cut), "cut") << result.errors;
  EXPECT_THAT(result.errors, HasSubstr("MiniDumpWriteDump -FAILED"));
  EXPECT_THAT(Dumps_In(installation.Directory()),
              UnorderedElementsAreArray(std::vector<std::string>{
                  "qz.20200101_000002.dmp", "qz.20200101_000003.dmp", "qz.20200101_000004.dmp",
                  "qz.20200101_000005.dmp", cut}));
}

// After the clock was put back, older dumps bear later names; the one just written stays.
TEST_F(Crash, KeepsTheNewDumpThoughOthersBearLaterTimes) {
  for (int second = 0; second < 5; ++second)
    Write_Dump(installation / fmt::format("qz.20990101_00000{}.dmp", second), "");

  const std::string fresh = Dump_Named_In(Crash_Program().errors);
  EXPECT_THAT(Dumps_In(installation.Directory()),
              UnorderedElementsAreArray(std::vector<std::string>{
                  "qz.20990101_000001.dmp", "qz.20990101_000002.dmp", "qz.20990101_000003.dmp",
                  "qz.20990101_000004.dmp", fresh}));
  EXPECT_TRUE(Is_Core(installation / fresh)) << fresh;
}

// After the clock was put back, the dumps of crashes that end together all fall below the older
// ones of later times; pruning by one crash must not free the name that another has just taken.
TEST_F(Crash, CrashesTogetherAfterTheClockWasPutBackEachNameTheirOwnDump) {
  const FakeGcore gcore(R"(printf %s "$3" > "$2.$3")");
  constexpr int kRounds = 6;
  constexpr int kCrashes = 8;
  for (int round = 0; round < kRounds; ++round) {
    for (const std::string& dump : Dumps_In(installation.Directory()))
      fs::remove(installation / dump);
    for (int second = 0; second < 4; ++second)
      Write_Dump(installation / fmt::format("qz.20990101_00000{}.dmp", second), "");
    std::vector<std::unique_ptr<test::RunningProgram>> running;
    for (int crash = 0; crash < kCrashes; ++crash)
      running.push_back(Start_Waiting("prueba", {.environment = {gcore.Path()}}));
    for (const auto& program : running) program->Handle().Signal(SIGSEGV);

    std::map<std::string, std::vector<std::string>> crashesNaming;  // dump -> the processes
    for (const auto& program : running) {
      crashesNaming[Dump_Named_In(Finish_Crashed(*program).errors)].push_back(
          std::to_string(program->Handle().Id()));
    }
    for (const auto& [dump, processes] : crashesNaming) {
      EXPECT_NE(dump, "");
      EXPECT_EQ(processes.size(), 1) << "round " << round << ": " << dump << " is named by "
                                     << fmt::format("{}", fmt::join(processes, " "));
      if (fs::exists(installation / dump)) {
        EXPECT_EQ(test::Read_File(installation / dump), processes.front()) << dump;
      }
    }
  }
}

// Where the full dump does not fit, the one without the mapped files may, and says what it is.
TEST_F(Crash, SaysWhenTheDumpIsTheReducedOne) {
  const fs::path full = installation / Dump_Named_In(Crash_Program().errors);
  const uintmax_t room = fs::file_size(full) / 8 * 7;
  fs::remove(full);

  const test::RunResult result =
      Crash_Program({.environment = test::Disk_With_Room_For(room, installation.Directory())});
  const std::string reduced = Dump_Named_In(result.errors);
  ASSERT_THAT(Dumps_In(installation.Directory()), ElementsAre(reduced)) << result.errors;
  EXPECT_THAT(result.errors, HasSubstr(reduced + " (a reduced one, without the mapped files"));
  EXPECT_TRUE(Is_Core(installation / reduced));
  EXPECT_LT(fs::file_size(installation / reduced), room);
}

}  // namespace
}  // namespace kiv::builder
