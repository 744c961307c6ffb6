// Two machines use one folder through a share that does not carry locks between them: each is
// granted every lock, whatever the other holds. One of them stops in the middle of a change, as a
// machine may, while the other comes to the same file. Whatever each program was told was written
// is there, whole, and the one that cannot see the other's locks says so and writes nothing.
#include <gmock/gmock.h>
#include <signal.h>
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
using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

constexpr int kRecords = 200;
constexpr int kFirstBase = 1'000;
constexpr int kSecondBase = 5'000;
constexpr std::string_view kRefusal = "does not carry locks between them";

// True once the program has stopped itself; false when it ended first.
bool Stopped(test::RunningProgram& program) {
  siginfo_t info{};
  if (waitid(P_PID, program.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) return false;
  return info.si_code == CLD_STOPPED;
}

class ShareWithoutLocks : public testing::Test {
 protected:
  void SetUp() override { fs::current_path(installation.Directory()); }

  // The settings of a program of the machine.
  std::vector<std::string> Machine(int number) const {
    return test::Locks_Seen_Only_By(installation / fmt::format("locks-{}", number));
  }

  // Starts the program on the machine, stopped once `synced` has reached the disk; none when it
  // did not stop there.
  std::unique_ptr<test::RunningProgram> Start_Stopped(const ProgramBuilder& program, int machine,
                                                      const std::string& synced) {
    auto running = installation.Start(
        program, {.environment = test::Joined(Machine(machine), test::Stopped_After_Sync(synced))});
    if (Stopped(*running)) return running;
    ADD_FAILURE() << "not stopped after " << synced << ": " << running->Log();
    return nullptr;
  }

  test::Installation installation;
};

// --- Keyed files

FileHandle Declare_Accounts(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Decimal("numero", 9), Text("nota", 40)}, Key("numero"));
}

// Adds its records, and says so once they have been flushed.
void Write_Accounts(ProgramBuilder& program, std::string_view name, int base) {
  const FileHandle file = Declare_Accounts(program);
  const Expr number = program.Variable(Int32("numero"));
  program.Start([&](Code& code) {
    code.Open(file);
    code.For(number, base + 1, base + kRecords, [&] { code.Write(file, {number, name}); });
    Flush_Files(code);
    code.Print("escrito");
    code.Close(file);
  });
}

TEST_F(ShareWithoutLocks, AKeyedFileHeldByAnotherMachineIsNotUsed) {
  // Stopped in its commit, once its journal is on the disk and before the data file is written.
  ProgramBuilder firstWriter("primero");
  Write_Accounts(firstWriter, "primero", kFirstBase);
  const auto first = Start_Stopped(firstWriter, 1, "cuentas.dat-journal");
  ASSERT_TRUE(first);
  ProgramBuilder secondWriter("segundo");
  Write_Accounts(secondWriter, "segundo", kSecondBase);
  const test::RunResult second = installation.Run(secondWriter, {.environment = Machine(2)});
  kill(first->Handle().Id(), SIGCONT);
  const test::RunResult firstResult = first->Finish();

  ASSERT_EQ(test::Integrity_Of("cuentas.dat"), "ok");
  ProgramBuilder reader;
  const FileHandle file = Declare_Accounts(reader);
  const test::DeclaredFiles declared({file});
  const test::Records records(file);
  ASSERT_EQ(records.Open(), None);
  std::map<int, std::string> notes;
  const test::Texts numbers = records.All(1);
  const test::Texts texts = records.All(2);
  ASSERT_EQ(records.Close(), None);
  for (size_t place = 0; place < numbers.size(); ++place) {
    std::string note = texts[place];
    note.erase(note.find_last_not_of(' ') + 1);
    notes[std::stoi(numbers[place])] = note;
  }

  // The program that sees the other's mark but not its locks is the one that stays out.
  EXPECT_THAT(firstResult.printed, Contains("escrito")) << firstResult.log;
  EXPECT_THAT(second.printed, Not(Contains("escrito")));
  EXPECT_THAT(second.log, HasSubstr(kRefusal));
  EXPECT_THAT(second.loggedErrors, Contains(HasSubstr("cuentas, 905]")));
  for (const auto& [base, name, result] :
       {std::tuple(kFirstBase, "primero", &firstResult), {kSecondBase, "segundo", &second}}) {
    if (!testing::Value(result->printed, Contains("escrito"))) continue;
    for (int number = base + 1; number <= base + kRecords; ++number) {
      const auto found = notes.find(number);
      EXPECT_TRUE(found != notes.end() && found->second == name) << name << " " << number;
    }
  }
  // Nothing is left that would keep a later program out.
  for (const fs::directory_entry& entry : fs::directory_iterator("."))
    EXPECT_FALSE(entry.path().filename().string().starts_with("cuentas.dat.held-")) << entry.path();
}

// A machine that sleeps, or a program stopped, for longer than its mark stays fresh is taken for
// gone by the other machine, which removes the mark and uses the file. When the first goes on, it
// finds its mark gone, and so knows that somebody may be in the middle of a change that its locks
// cannot see: it leaves the file alone rather than take the other's journal for a crash's.
TEST_F(ShareWithoutLocks, AHolderTakenForGoneWhileItSleptNoLongerUsesTheFile) {
  // Stopped between two runs of writes, the first flushed, as a machine goes to sleep.
  ProgramBuilder sleeper("primero");
  const FileHandle accounts = Declare_Accounts(sleeper);
  const FileHandle signal = sleeper.KeyedFile("senal", {Decimal("numero", 9)}, Key("numero"));
  const Expr number = sleeper.Variable(Int32("numero"));
  sleeper.Start([&](Code& code) {
    code.Open(accounts);
    code.For(number, kFirstBase + 1, kFirstBase + kRecords, [&] {
      code.Write(accounts, {number, "primero"});
    });
    Flush_Files(code);
    code.Open(signal);  // made, and synced
    code.For(number, kFirstBase + kRecords + 1, kFirstBase + 2 * kRecords, [&] {
      code.Write(accounts, {number, "primero"});
    });
    Flush_Files(code);
    code.Print("escrito");
    code.Close(accounts);
  });
  const auto first = Start_Stopped(sleeper, 1, "senal");
  ASSERT_TRUE(first);
  // Its mark as the other machine sees it: of a machine that it cannot ask whether the process
  // lives, and not refreshed for two minutes.
  int aged = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    if (!entry.path().filename().string().starts_with("cuentas.dat.held-")) continue;
    test::Write_File(entry.path(),
                     "KIV HOLDER 1\nhost=portatil\nmachine=1234/5678\nprocess=77\nstarted=9\n");
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(2));
    ++aged;
  }
  ASSERT_EQ(aged, 1);

  // The other machine comes meanwhile, and stops in its commit.
  ProgramBuilder secondWriter("segundo");
  Write_Accounts(secondWriter, "segundo", kSecondBase);
  const auto second = Start_Stopped(secondWriter, 2, "cuentas.dat-journal");
  ASSERT_TRUE(second);
  kill(first->Handle().Id(), SIGCONT);
  const test::RunResult firstResult = first->Finish();
  kill(second->Handle().Id(), SIGCONT);
  const test::RunResult secondResult = second->Finish();

  ASSERT_EQ(test::Integrity_Of("cuentas.dat"), "ok");
  EXPECT_THAT(secondResult.printed, Contains("escrito")) << secondResult.log;
  EXPECT_THAT(firstResult.printed, Not(Contains("escrito")));
  EXPECT_THAT(firstResult.log, HasSubstr(kRefusal));
  EXPECT_THAT(firstResult.loggedErrors, Contains(HasSubstr("cuentas, 905]")));
  ProgramBuilder reader;
  const FileHandle file = Declare_Accounts(reader);
  const test::DeclaredFiles declared({file});
  const test::Records records(file);
  ASSERT_EQ(records.Open(), None);
  const test::Texts numbers = records.All(1);
  ASSERT_EQ(records.Close(), None);
  std::set<int> found;
  for (const std::string& text : numbers) found.insert(std::stoi(text));
  for (int number = 1; number <= kRecords; ++number) {
    EXPECT_TRUE(found.contains(kFirstBase + number)) << kFirstBase + number;  // flushed before
    EXPECT_TRUE(found.contains(kSecondBase + number)) << kSecondBase + number;
    EXPECT_FALSE(found.contains(kFirstBase + kRecords + number)) << kFirstBase + kRecords + number;
  }
}

// --- Sequential files

constexpr size_t kLineLength = 100;
constexpr int kDigits = 9;
constexpr size_t kNumberWidth = kDigits + 1;  // with its sign
constexpr size_t kTextWidth = kLineLength - 2 * kNumberWidth - 2;
constexpr int kLines = 2'000;
constexpr int kFirstInserted = 700'001;
constexpr int kSecondInserted = 800'001;

// A line holds its number at its start and again at its end, so that a torn one is seen.
FileHandle Declare_List(ProgramBuilder& program) {
  const FileHandle file =
      program.SequentialFile("lista", {Decimal("numero", kDigits), Text("texto", kTextWidth),
                                       Decimal("control", kDigits), Text("fin", 2)});
  file.Storage().terminator = '\n';
  return file;
}

std::string Line(int number) {
  return fmt::format("{:{}}{:{}}{:{}}\r\n", number, kNumberWidth, "linea", kTextWidth, number,
                     kNumberWidth);
}

// Inserts a line with the number before the one at the place.
void Insert_Line(ProgramBuilder& program, int place, int number) {
  const FileHandle file = Declare_List(program);
  program.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, Numbered(place));
    code.Set(file["numero"], number);
    code.Set(file["texto"], "insertada");
    code.Set(file["control"], number);
    code.Write(file);
    code.Print("insertado");
    code.Close(file);
  });
}

TEST_F(ShareWithoutLocks, ASequentialChangeOfAnotherMachineIsNeitherFinishedNorTorn) {
  std::string lines;
  for (int number = 1; number <= kLines; ++number) lines += Line(number);
  test::Write_File("lista", lines);

  // Stopped once its journal is on the disk, before the file is touched.
  ProgramBuilder firstInserter("primero");
  Insert_Line(firstInserter, 1'000, kFirstInserted);
  const auto first = Start_Stopped(firstInserter, 1, "lista-journal");
  ASSERT_TRUE(first);
  ProgramBuilder secondInserter("segundo");
  Insert_Line(secondInserter, 10, kSecondInserted);
  const test::RunResult second = installation.Run(secondInserter, {.environment = Machine(2)});
  kill(first->Handle().Id(), SIGCONT);
  const test::RunResult firstResult = first->Finish();

  const std::string bytes = test::Read_File("lista");
  ASSERT_EQ(bytes.size() % kLineLength, 0u);
  std::map<int, int> seen;
  for (size_t offset = 0; offset < bytes.size(); offset += kLineLength) {
    const std::string line = bytes.substr(offset, kLineLength);
    const int number = std::stoi(line.substr(0, kNumberWidth));
    EXPECT_EQ(std::stoi(line.substr(kNumberWidth + kTextWidth, kNumberWidth)), number)
        << "torn at " << offset;
    ++seen[number];
  }
  std::map<int, int> expected;
  for (int number = 1; number <= kLines; ++number) expected[number] = 1;
  if (testing::Value(firstResult.printed, Contains("insertado"))) expected[kFirstInserted] = 1;
  if (testing::Value(second.printed, Contains("insertado"))) expected[kSecondInserted] = 1;
  EXPECT_EQ(seen, expected);

  EXPECT_THAT(firstResult.printed, Contains("insertado")) << firstResult.log;
  EXPECT_THAT(second.printed, Not(Contains("insertado")));
  EXPECT_THAT(second.log, HasSubstr(kRefusal));
  EXPECT_THAT(second.loggedErrors, Contains(HasSubstr("lista, 32]")));
  EXPECT_THAT(second.log, Not(HasSubstr("cut short has been finished")));
}

// As for a keyed file: a holder whose mark the other machine removed while it slept changes the
// file no more, since the other, which cannot see its locks, would take its journal for one left
// by a crash and finish it under it.
TEST_F(ShareWithoutLocks, ASequentialHolderTakenForGoneWhileItSleptChangesNothingMore) {
  std::string lines;
  for (int number = 1; number <= kLines; ++number) lines += Line(number);
  test::Write_File("lista", lines);
  test::Write_File("senal", Line(1) + Line(2));

  ProgramBuilder sleeper("primero");
  const FileHandle list = Declare_List(sleeper);
  const FileHandle signal =
      sleeper.SequentialFile("senal", {Decimal("numero", kDigits), Text("texto", kTextWidth),
                                       Decimal("control", kDigits), Text("fin", 2)});
  signal.Storage().terminator = '\n';
  sleeper.Start([&](Code& code) {
    code.Open(list);
    code.Read(list, Numbered(1'000));
    code.Set(list["numero"], kFirstInserted);
    code.Set(list["control"], kFirstInserted);
    code.Write(list);
    code.Open(signal);
    code.Read(signal, Numbered(1));
    code.Write(signal);  // its journal is synced: the machine sleeps
    code.Read(list, Numbered(500));
    code.Set(list["numero"], kFirstInserted + 1);
    code.Set(list["control"], kFirstInserted + 1);
    code.Write(list);
    code.Print("insertado");
    code.Close(list);
  });
  const auto first = Start_Stopped(sleeper, 1, "senal-journal");
  ASSERT_TRUE(first);
  int aged = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    if (!entry.path().filename().string().starts_with("lista.held-")) continue;
    test::Write_File(entry.path(),
                     "KIV HOLDER 1\nhost=portatil\nmachine=1234/5678\nprocess=77\nstarted=9\n");
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(2));
    ++aged;
  }
  ASSERT_EQ(aged, 1);
  ProgramBuilder inserter("segundo");
  Insert_Line(inserter, 10, kSecondInserted);
  const test::RunResult second = installation.Run(inserter, {.environment = Machine(2)});
  kill(first->Handle().Id(), SIGCONT);
  const test::RunResult firstResult = first->Finish();

  EXPECT_THAT(second.printed, Contains("insertado")) << second.log;
  EXPECT_THAT(firstResult.printed, Not(Contains("insertado")));
  EXPECT_THAT(firstResult.log, HasSubstr(kRefusal));
  EXPECT_THAT(firstResult.loggedErrors, Contains(HasSubstr("lista, 32]")));
  const std::string bytes = test::Read_File("lista");
  ASSERT_EQ(bytes.size(), (kLines + 2) * kLineLength);
  EXPECT_EQ(bytes.substr(1'000 * kLineLength, kLineLength).substr(0, kNumberWidth),
            fmt::format("{:{}}", kFirstInserted, kNumberWidth));
  EXPECT_EQ(bytes.substr(9 * kLineLength, kLineLength).substr(0, kNumberWidth),
            fmt::format("{:{}}", kSecondInserted, kNumberWidth));
}

// Erasing or renaming the file under a program of another machine that is changing it would lose
// what that program goes on writing, which it is told was written.
TEST_F(ShareWithoutLocks, ASequentialFileHeldByAnotherMachineIsNeitherErasedNorRenamed) {
  std::string lines;
  for (int number = 1; number <= kLines; ++number) lines += Line(number);
  test::Write_File("lista", lines);

  ProgramBuilder holder("primero");
  const FileHandle held = Declare_List(holder);
  const auto insert = [&](Code& code, int place, int number) {
    code.Read(held, Numbered(place));
    code.Set(held["numero"], number);
    code.Set(held["control"], number);
    code.Write(held);
  };
  holder.Start([&](Code& code) {
    code.Open(held);
    insert(code, 1'000, kFirstInserted);
    code.Print("insertado");
    code.While(Builtin(Fn::ExisteArchivo, {"sigue"}) == 0, [&] { code.Pause(Number("0.01")); });
    insert(code, 500, kFirstInserted + 1);
    code.Close(held);
    code.Print("cerrado");
  });
  const auto first = installation.Start(holder, {.environment = Machine(1)});
  ASSERT_TRUE(first->WaitForPrinted("insertado")) << first->Log();

  ProgramBuilder other("segundo");
  const FileHandle list = Declare_List(other);
  other.Start([&](Code& code) {
    Erase_File(code, list, [&] { code.Print("no borrado"); });
    Rename_File(code, list, "otra", [&] { code.Print("no renombrado"); });
  });
  const test::RunResult second = installation.Run(other, {.environment = Machine(2)});
  test::Write_File("sigue", "");
  const test::RunResult firstResult = first->Finish();

  EXPECT_THAT(second.printed, testing::ElementsAre("no borrado", "no renombrado")) << second.log;
  EXPECT_THAT(second.log, HasSubstr(std::string(kRefusal) + ", so the file is not erased"));
  EXPECT_THAT(second.log, HasSubstr(std::string(kRefusal) + ", so the file is not renamed"));
  EXPECT_EQ(firstResult.exitCode, 0) << firstResult.log;
  EXPECT_THAT(firstResult.printed, Contains("cerrado"));
  EXPECT_FALSE(fs::exists("otra"));
  const std::string bytes = test::Read_File("lista");
  ASSERT_EQ(bytes.size(), (kLines + 2) * kLineLength);
  EXPECT_EQ(bytes.substr(499 * kLineLength, kNumberWidth),
            fmt::format("{:{}}", kFirstInserted + 1, kNumberWidth));
  EXPECT_EQ(bytes.substr(1'000 * kLineLength, kNumberWidth),
            fmt::format("{:{}}", kFirstInserted, kNumberWidth));
}

// --- What a refused program is told

// A program that handles the refusal in a branch reads its cause, as for every other failure of
// its storage: the file, and the number that says that another machine holds it.
TEST_F(ShareWithoutLocks, ARefusalForAHolderOfAnotherMachineNamesItsCause) {
  std::string lines;
  for (int number = 1; number <= 20; ++number) lines += Line(number);
  test::Write_File("lista", lines);

  ProgramBuilder holder("primero");
  const FileHandle heldList = Declare_List(holder);
  const FileHandle heldAccounts = Declare_Accounts(holder);
  holder.Start([&](Code& code) {
    code.Open(heldAccounts);
    code.Open(heldList);
    code.Read(heldList, Numbered(5));
    code.Rewrite(heldList);  // its first change leaves its mark
    code.Print("abierto");
    code.While(Builtin(Fn::ExisteArchivo, {"sigue"}) == 0, [&] { code.Pause(Number("0.01")); });
    code.Close(heldList);
    code.Close(heldAccounts);
  });
  const auto first = installation.Start(holder, {.environment = Machine(1)});
  ASSERT_TRUE(first->WaitForPrinted("abierto")) << first->Log();

  ProgramBuilder other("segundo");
  const FileHandle list = Declare_List(other);
  const FileHandle accounts = Declare_Accounts(other);
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  const auto tell = [&](Code& code, const char* what) {
    return [&code, what, &last] { code.Print(Join({what, ": ", last})); };
  };
  other.Start([&](Code& code) {
    Erase_File(code, accounts, tell(code, "erase accounts"));
    Rename_File(code, accounts, "otras", tell(code, "rename accounts"));
    Erase_File(code, list, tell(code, "erase list"));
    Rename_File(code, list, "otra", tell(code, "rename list"));
    code.Print(Join({"after: ", last}));
  });
  const test::RunResult second = installation.Run(other, {.environment = Machine(2)});
  test::Write_File("sigue", "");
  EXPECT_EQ(first->Finish().exitCode, 0);

  EXPECT_THAT(
      second.printed,
      testing::ElementsAre(
          AllOf(HasSubstr("erase accounts: "), HasSubstr("(509) "), HasSubstr("[cuentas, 905]")),
          AllOf(HasSubstr("rename accounts: "), HasSubstr("(532) "), HasSubstr("[cuentas, 905]")),
          AllOf(HasSubstr("erase list: "), HasSubstr("(509) "), HasSubstr("[lista, 32]")),
          AllOf(HasSubstr("rename list: "), HasSubstr("(532) "), HasSubstr("[lista, 32]")),
          "after:"))
      << second.log;
  EXPECT_TRUE(fs::exists("cuentas.dat"));
  EXPECT_TRUE(fs::exists("lista"));
}

// Two machines make a missing pair at once: the one that does not make it is told why.
TEST_F(ShareWithoutLocks, APairThatAnotherMachineIsMakingIsNotMadeTwice) {
  ProgramBuilder firstMaker("primero");
  Write_Accounts(firstMaker, "primero", kFirstBase);
  const auto first = Start_Stopped(firstMaker, 1, ".drafts.tmp/cuentas.dat");
  ASSERT_TRUE(first);

  ProgramBuilder secondMaker("segundo");
  const FileHandle file = Declare_Accounts(secondMaker);
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  secondMaker.Start([&](Code& code) {
    code.Open(file, [&] { code.Print(Join({"not opened: ", last})); });
  });
  const test::RunResult second = installation.Run(secondMaker, {.environment = Machine(2)});
  kill(first->Handle().Id(), SIGCONT);
  const test::RunResult firstResult = first->Finish();

  EXPECT_THAT(firstResult.printed, Contains("escrito")) << firstResult.log;
  EXPECT_THAT(second.printed,
              testing::ElementsAre(AllOf(HasSubstr("not opened: "), HasSubstr("(534) "),
                                         HasSubstr("[cuentas, 905]"))))
      << second.log;
  EXPECT_THAT(second.log, HasSubstr(kRefusal));
  ASSERT_EQ(test::Integrity_Of("cuentas.dat"), "ok");
  ProgramBuilder reader;
  const FileHandle read = Declare_Accounts(reader);
  const test::DeclaredFiles declared({read});
  const test::Records records(read);
  ASSERT_EQ(records.Open(), None);
  EXPECT_EQ(records.All(1).size(), size_t{kRecords});
  ASSERT_EQ(records.Close(), None);
}

// --- Files whose names begin as marks do

// Only what a holder wrote as its mark is ever taken for one: a file of the user's whose name
// happens to begin with a shared file's name and ".held-" is no mark, however old.
TEST_F(ShareWithoutLocks, AFileNamedLikeAMarkIsNeverSweptAsOne) {
  std::string lines;
  for (int number = 1; number <= 20; ++number) lines += Line(number);
  test::Write_File("lista", lines);
  const std::vector<fs::path> kept = {"lista.held-copia", "lista.held-0123456789abcdef",
                                      "cuentas.dat.held-viejo"};
  for (const fs::path& path : kept) {
    test::Write_File(path, "datos de la caja\n");
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(10));
  }

  ProgramBuilder inserter;
  Insert_Line(inserter, 10, kFirstInserted);
  const test::RunResult inserted = installation.Run(inserter);
  ProgramBuilder writer;
  Write_Accounts(writer, "primero", kFirstBase);
  const test::RunResult written = installation.Run(writer);

  EXPECT_THAT(inserted.printed, Contains("insertado")) << inserted.log;
  EXPECT_THAT(written.printed, Contains("escrito")) << written.log;
  for (const fs::path& path : kept) EXPECT_EQ(test::Read_File(path), "datos de la caja\n") << path;
}

}  // namespace
}  // namespace kiv::builder
