// Programs that use one folder through FUSE mounts that forward locks to the disk beneath but keep
// them as the locks of the mount's own daemon, as bindfs --enable-lock-forwarding does: the locks
// of two programs through one mount never keep each other out, and a close of any descriptor of a
// file, by any program of the mount, lets go every lock that the mount holds on it. Such a mount
// may seem to hold locks to a program that only asks after them. Whatever a program was told was
// written is there, whole, and a program that comes to a file that another holds there is refused,
// with a line that says why.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <map>
#include <set>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "db/support/record_files.h"
#include "support/damaged_files/damaged_files.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

constexpr std::string_view kRefusal = "does not carry locks between them";
constexpr int kRecords = 200;

// True once the program has stopped itself; false when it ended first.
bool Stopped(test::RunningProgram& program) {
  siginfo_t info{};
  if (waitid(P_PID, program.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) return false;
  return info.si_code == CLD_STOPPED;
}

bool Is_Mounted(const fs::path& folder) {
  const std::string mounts = test::Read_File("/proc/self/mounts");
  return mounts.find(" " + fs::absolute(folder).string() + " fuse") != std::string::npos;
}

// Two mounts, "uno" and "dos", of the folder "disco" in the installation.
class LockForwardingShare : public testing::Test {
 protected:
  void SetUp() override {
    fs::current_path(installation.Directory());
    for (const char* folder : {"disco", "uno", "dos"}) fs::create_directory(folder);
    for (const char* mount : {"uno", "dos"}) {
      Mount(mount, {});
      if (HasFatalFailure()) return;
    }
  }

  // Another mount of "disco", with the options of FUSE given.
  void Mount(const char* mount, std::vector<std::string> options) {
    fs::create_directories(installation / mount);
    std::vector<std::string> arguments = {"--multithreaded", "--enable-lock-forwarding"};
    for (std::string& option : options) {
      arguments.push_back("-o");
      arguments.push_back(std::move(option));
    }
    arguments.push_back((installation / "disco").string());
    arguments.push_back((installation / mount).string());
    const test::Outcome made =
        test::Run_Command({.program = "bindfs", .arguments = std::move(arguments)});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    ASSERT_TRUE(test::Wait_Until([&] { return Is_Mounted(installation / mount); })) << mount;
    mounted_.push_back(installation / mount);
  }

  void TearDown() override {
    fs::current_path(installation.Directory());
    for (const fs::path& mount : mounted_) umount2(mount.c_str(), MNT_DETACH);
  }

  // A folder of the disk for each round, which the mounts have not met before: they keep what
  // they have seen of a name for a while.
  std::string NewRound() {
    const std::string round = fmt::format("ronda{}", ++rounds_);
    fs::create_directory(installation / "disco" / round);
    return round;
  }

  test::Installation installation;

 private:
  std::vector<fs::path> mounted_;
  int rounds_ = 0;
};

FileHandle Declare_Accounts(ProgramBuilder& program, const std::string& folder) {
  return program.KeyedFile(folder + "/cuentas", {Decimal("numero", 9), Text("nota", 40)},
                           Key("numero"));
}

// The notes of the accounts, by number, as the disk beneath holds them.
std::map<int, std::string> Accounts_On_Disk(const std::string& round) {
  ProgramBuilder reader;
  const FileHandle file = Declare_Accounts(reader, "disco/" + round);
  const test::DeclaredFiles declared({file});
  const test::Records records(file);
  std::map<int, std::string> notes;
  if (records.Open() != None) return notes;
  const test::Texts numbers = records.All(1);
  const test::Texts texts = records.All(2);
  EXPECT_EQ(records.Close(), None);
  for (size_t place = 0; place < numbers.size(); ++place) {
    std::string note = texts[place];
    note.erase(note.find_last_not_of(' ') + 1);
    notes[std::stoi(numbers[place])] = note;
  }
  return notes;
}

// Each writer adds batches of accounts through its mount, and says which once they are flushed.
constexpr int kBatches = 15;
constexpr int kBatch = 100;

void Write_Batches(ProgramBuilder& program, const std::string& folder, std::string_view name,
                   int base) {
  const FileHandle file = Declare_Accounts(program, folder);
  const Expr batch = program.Variable(Int32("lote"));
  const Expr number = program.Variable(Int32("numero"));
  program.Start([&](Code& code) {
    code.Open(file);
    code.For(batch, 0, kBatches - 1, [&] {
      code.For(number, batch * kBatch + (base + 1), batch * kBatch + (base + kBatch), [&] {
        code.Write(file, {number, name});
      });
      Flush_Files(code);
      code.Print(batch);
    });
    code.Close(file);
    code.Print("fin");
  });
}

// Two writers at once, through the two mounts or both through one: whichever is refused writes
// nothing, and every batch that a writer was told it flushed is there.
TEST_F(LockForwardingShare, KeyedWritersAtOnceLoseNothingToldDone) {
  for (const auto& [firstMount, secondMount] : {std::pair("uno", "dos"), {"uno", "uno"}}) {
    SCOPED_TRACE(fmt::format("{} and {}", firstMount, secondMount));
    const std::string round = NewRound();
    ProgramBuilder maker;
    const FileHandle made = Declare_Accounts(maker, "disco/" + round);
    maker.Start([&](Code& code) {
      code.Open(made);
      code.Close(made);
    });
    ASSERT_EQ(installation.Run(maker).exitCode, 0);
    ProgramBuilder firstWriter("primero");
    Write_Batches(firstWriter, fmt::format("{}/{}", firstMount, round), "primero", 100'000);
    ProgramBuilder secondWriter("segundo");
    Write_Batches(secondWriter, fmt::format("{}/{}", secondMount, round), "segundo", 500'000);
    auto first = installation.Start(firstWriter);
    auto second = installation.Start(secondWriter);
    const test::RunResult results[] = {first->Finish(), second->Finish()};

    ASSERT_EQ(test::Integrity_Of(fmt::format("disco/{}/cuentas.dat", round)), "ok");
    const std::map<int, std::string> notes = Accounts_On_Disk(round);
    for (const auto& [base, name, result] :
         {std::tuple(100'000, "primero", &results[0]), {500'000, "segundo", &results[1]}}) {
      int lost = 0;
      for (const std::string& printed : result->printed) {
        if (printed == "fin") continue;
        const int batch = std::stoi(printed);
        for (int number = base + batch * kBatch + 1; number <= base + (batch + 1) * kBatch;
             ++number) {
          const auto found = notes.find(number);
          lost += found == notes.end() || found->second != name;
        }
      }
      EXPECT_EQ(lost, 0) << name << " lost records told flushed\n" << result->log;
      if (!testing::Value(result->printed, Contains("fin"))) {
        EXPECT_THAT(result->log, HasSubstr(kRefusal)) << name;
      }
    }
  }
}

// A program that holds the file, stopped between two flushes, keeps out a program that comes to it
// through either mount, and goes on alone.
TEST_F(LockForwardingShare, AKeyedFileHeldThroughAMountIsRefusedToAnother) {
  for (const char* secondMount : {"dos", "uno", "disco"}) {
    SCOPED_TRACE(secondMount);
    const std::string round = NewRound();
    ProgramBuilder holder("primero");
    const FileHandle held = Declare_Accounts(holder, "uno/" + round);
    const FileHandle other = holder.KeyedFile("otro", {Decimal("numero", 9)}, Key("numero"));
    const Expr number = holder.Variable(Int32("numero"));
    holder.Start([&](Code& code) {
      code.Open(held);
      code.For(number, 1, kRecords, [&] { code.Write(held, {number, "primero"}); });
      Flush_Files(code);
      code.Open(other);
      code.For(number, kRecords + 1, 2 * kRecords, [&] { code.Write(held, {number, "primero"}); });
      code.Close(held);
      code.Print("escrito");
    });
    const auto first =
        installation.Start(holder, {.environment = test::Stopped_At_Open("otro.dat")});
    ASSERT_TRUE(Stopped(*first)) << first->Log();

    ProgramBuilder writer("segundo");
    const FileHandle file = Declare_Accounts(writer, fmt::format("{}/{}", secondMount, round));
    writer.Start([&](Code& code) {
      code.Open(file);
      code.Write(file, {1'000'000, "segundo"});
      code.Close(file);
      code.Print("escrito");
    });
    const test::RunResult second = installation.Run(writer);
    kill(first->Handle().Id(), SIGCONT);
    const test::RunResult firstResult = first->Finish();

    EXPECT_THAT(firstResult.printed, Contains("escrito")) << firstResult.log;
    EXPECT_THAT(second.printed, Not(Contains("escrito")));
    EXPECT_THAT(second.log, HasSubstr(kRefusal));
    EXPECT_THAT(second.loggedErrors, Contains(HasSubstr("cuentas, 905]")));
    ASSERT_EQ(test::Integrity_Of(fmt::format("disco/{}/cuentas.dat", round)), "ok");
    const std::map<int, std::string> notes = Accounts_On_Disk(round);
    EXPECT_EQ(notes.size(), size_t{2 * kRecords});
    EXPECT_FALSE(notes.contains(1'000'000));
  }
}

// --- Sequential files

constexpr int kLines = 1'000;
constexpr int kInserts = 150;
constexpr size_t kLineLength = 100;

FileHandle Declare_List(ProgramBuilder& program, const std::string& folder) {
  const Item number = Decimal("numero", 9);
  const FileHandle file = program.SequentialFile(
      folder + "/lista", {number, Text("resto", kLineLength - number.desc.length)});
  file.Storage().terminator = '\n';
  return file;
}

// Inserts its lines among the others, and says which once each is written.
void Insert_Lines(ProgramBuilder& program, const std::string& folder, int base) {
  const FileHandle file = Declare_List(program, folder);
  const Expr step = program.Variable(Int32("paso"));
  program.Start([&](Code& code) {
    code.Open(file);
    code.For(step, 1, kInserts, [&] {
      code.Read(file, Numbered(step * 37 % kLines + 1));
      code.Write(file, {step + base});
      code.Print(step);
    });
    code.Close(file);
    code.Print("fin");
  });
}

TEST_F(LockForwardingShare, SequentialWritersAtOnceLoseNothingToldDone) {
  for (const auto& [firstMount, secondMount] : {std::pair("uno", "dos"), {"uno", "uno"}}) {
    SCOPED_TRACE(fmt::format("{} and {}", firstMount, secondMount));
    const std::string round = NewRound();
    std::string lines;
    for (int number = 1; number <= kLines; ++number)
      lines += fmt::format("{:9}{:{}}\r\n", number, "", kLineLength - 11);
    test::Write_File(installation / "disco" / round / "lista", lines);
    ProgramBuilder firstWriter("primero");
    Insert_Lines(firstWriter, fmt::format("{}/{}", firstMount, round), 100'000);
    ProgramBuilder secondWriter("segundo");
    Insert_Lines(secondWriter, fmt::format("{}/{}", secondMount, round), 500'000);
    auto first = installation.Start(firstWriter);
    auto second = installation.Start(secondWriter);
    const test::RunResult results[] = {first->Finish(), second->Finish()};

    const std::string bytes = test::Read_File(installation / "disco" / round / "lista");
    ASSERT_EQ(bytes.size() % kLineLength, 0u);
    std::multiset<int> numbers;
    for (size_t offset = 0; offset < bytes.size(); offset += kLineLength)
      numbers.insert(std::stoi(bytes.substr(offset, 10)));
    int wrong = 0;
    for (int number = 1; number <= kLines; ++number) wrong += numbers.count(number) != 1;
    EXPECT_EQ(wrong, 0) << "lines that were there are lost or twice";
    for (const auto& [base, name, result] :
         {std::tuple(100'000, "primero", &results[0]), {500'000, "segundo", &results[1]}}) {
      int lost = 0;
      for (const std::string& printed : result->printed) {
        if (printed != "fin") lost += numbers.count(base + std::stoi(printed)) != 1;
      }
      EXPECT_EQ(lost, 0) << name << " lost inserts told done\n" << result->log;
      if (!testing::Value(result->printed, Contains("fin"))) {
        EXPECT_THAT(result->log, HasSubstr(kRefusal)) << name;
      }
    }
  }
}

// A program that comes to the file through a mount that keeps what it saw of the file's state, as
// every FUSE mount does for a while, and changes it right after a program through the other mount
// changed it and let it go: the change is made to the file as it is, not as the mount last saw it.
TEST_F(LockForwardingShare, AChangeRightAfterAnothersThroughTheOtherMountKeepsItsLines) {
  // Long enough that no load outlasts it.
  Mount("tres", {"attr_timeout=600"});
  const std::string round = NewRound();
  std::string lines;
  for (int number = 1; number <= kLines; ++number)
    lines += fmt::format("{:9}{:{}}\r\n", number, "", kLineLength - 11);
  test::Write_File(installation / "disco" / round / "lista", lines);

  // Reads the file through its mount, then stops as it first leaves its mark, before its insert.
  ProgramBuilder later("segundo");
  const FileHandle laterFile = Declare_List(later, "tres/" + round);
  later.Start([&](Code& code) {
    code.Open(laterFile);
    code.Read(laterFile, Numbered(1));
    code.Write(laterFile, {500'001});
    code.Close(laterFile);
    code.Print("fin");
  });
  auto second = installation.Start(later, {.environment = test::Stopped_At_Open("lista.held-")});
  ASSERT_TRUE(Stopped(*second)) << second->Log();

  ProgramBuilder earlier("primero");
  const FileHandle earlierFile = Declare_List(earlier, "uno/" + round);
  earlier.Start([&](Code& code) {
    code.Open(earlierFile);
    code.Read(earlierFile, Numbered(kLines / 2));
    code.Write(earlierFile, {100'001});
    code.Close(earlierFile);
    code.Print("fin");
  });
  const test::RunResult first = installation.Run(earlier);
  kill(second->Handle().Id(), SIGCONT);
  const test::RunResult secondResult = second->Finish();
  EXPECT_THAT(first.printed, Contains("fin")) << first.log;
  EXPECT_THAT(secondResult.printed, Contains("fin")) << secondResult.log;

  const std::string bytes = test::Read_File(installation / "disco" / round / "lista");
  ASSERT_EQ(bytes.size() % kLineLength, 0u);
  std::multiset<int> numbers;
  for (size_t offset = 0; offset < bytes.size(); offset += kLineLength)
    numbers.insert(std::stoi(bytes.substr(offset, 10)));
  for (int number = 1; number <= kLines; ++number)
    EXPECT_EQ(numbers.count(number), 1u) << "line " << number;
  EXPECT_EQ(numbers.count(100'001), 1u);
  EXPECT_EQ(numbers.count(500'001), 1u);
  EXPECT_EQ(numbers.size(), size_t{kLines + 2});
}

}  // namespace
}  // namespace kiv::builder
