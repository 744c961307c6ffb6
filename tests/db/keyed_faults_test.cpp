// Keyed files under kills, other processes and a full disk.
#include <gmock/gmock.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <random>
#include <thread>

#include "db/isam/commit.h"
#include "db/support/record_files.h"
#include "platform/file.h"
#include "support/children.h"
#include "support/damaged_files/damaged_files.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using test::Records;

// Runs `work` in a copy of this process, which must have no file open.
class Forked {
 public:
  explicit Forked(const std::function<bool()>& work) {
    // Only the calling thread lives on in the copy, so the watcher of transactions must have ended.
    test::Wait_Until(
        [] { return std::distance(fs::directory_iterator("/proc/self/task"), {}) == 1; });
    // The copy never leaves this constructor: `_exit` ends it with 0 for true and 1 for false,
    // without running destructors or exit handlers, so it neither goes on with the test nor tidies
    // up what the parent still uses.
    id_ = fork();
    if (id_ == 0) _exit(work() ? 0 : 1);
  }
  Forked(const Forked&) = delete;
  Forked& operator=(const Forked&) = delete;
  ~Forked() { Kill(); }

  // Waits for the copy to end; only an exit code of 0 counts, so death by a signal is a failure.
  // The id is swapped for 0 so that the destructor has nothing left to kill, which also means one
  // call per object.
  bool Succeeds() {
    int status = 0;
    waitpid(std::exchange(id_, 0), &status, 0);
    return status == 0;
  }

  void Kill() {
    // Covers a copy already waited for (0) and a failed fork (-1). The latter matters: `kill` with
    // -1 would signal every process it may reach.
    if (id_ <= 0) return;
    kill(id_, SIGKILL);
    Succeeds();
  }

 private:
  pid_t id_;
};

// Padding to seven digits makes text order equal number order and fills the eight bytes of
// "nombre": 42 gives "w0000042".
std::string Name_Of(size_t number, char writer = 'w') {
  return fmt::format("{}{:07}", writer, number);
}

class KeyedFaults : public testing::Test {
 protected:
  FileHandle Declare(std::string_view name) {
    return program.KeyedFile(name, {Text("nombre", 8), Text("nota", 200)}, Key("nombre"),
                             Key("nota").Duplicates());
  }

  // The names of a sound file's records.
  test::Texts Examine(const Records& records, const char* dataFile) {
    EXPECT_EQ(records.Open(), None);
    EXPECT_EQ(Verify_Keyed_File(records.file), 0);
    test::Texts names = records.All();
    // The count that the file keeps must agree with the number of records met by walking the first
    // key.
    EXPECT_EQ(Current_Or_Count(records.file, 1, false), names.size());
    EXPECT_EQ(records.Close(), None);
    EXPECT_EQ(test::Integrity_Of(dataFile, SQLITE_OPEN_READWRITE), "ok");
    return names;
  }

  // Members are initialised in this order, and `Declare` uses `program`, so the builder has to
  // stay above the handles.
  ProgramBuilder program;
  FileHandle firstHandle = Declare("uno");
  FileHandle secondHandle = Declare("dos");
  test::DeclaredFiles declared{{firstHandle, secondHandle}};
  Records first{firstHandle};
  Records second{secondHandle};
};

TEST_F(KeyedFaults, AKillLosesOnlyTheLatestRecordsAndNoneThatWasFlushed) {
  std::mt19937 random(5);
  for (int round = 0; round < 12; ++round) {
    // Without this, the wait below would be satisfied by the mark of an earlier round. The pair
    // itself is kept, so each round goes on from what survived the last kill.
    fs::remove("flushed");
    Forked writer([&] {
      if (Failed(first.Open())) return false;
      // Numbering resumes at the count of survivors, which keeps the names free of gaps: with 75
      // records left, the next is "w0000075".
      for (size_t number = Current_Or_Count(first.file, 1, false).value();
           !Failed(first.Append({Name_Of(number), "nota"}));) {
        // The mark is written only after the flush succeeded, so its number is a lower bound for
        // what must survive. After "w0000039" the number is 40 and the mark says 40.
        if (++number % 40 == 0 && !Failed(Flush_Files()))
          Replace_File("flushed", std::to_string(number));
      }
      return false;
    });
    ASSERT_TRUE(test::Wait_Until([] { return fs::exists("flushed"); }));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    writer.Kill();

    const test::Texts names = Examine(first, "uno.dat");
    ASSERT_GE(names.size(), std::stoul(test::Read_File("flushed")));
    // Names are unique and sorted, so if 83 remain and the last is "w0000082", the survivors are
    // exactly 0 to 82: losses came from the end alone.
    ASSERT_EQ(names.back(), Name_Of(names.size() - 1));
  }
}

// Adds, rewrites and deletes records named for the writer until it is told to stop or fails.
bool Change_Records(const Records& records, char writer, size_t count) {
  if (Failed(records.Open())) return false;
  for (size_t number = 0; number < count; ++number) {
    // Rewrite and delete act on the record just appended. Every third one goes (numbers 2, 5, 8
    // and so on), so a count of 300 leaves 200.
    if (Failed(records.Append({Name_Of(number, writer), "nota"})) ||
        Failed(records.Rewrite({Name_Of(number, writer), "otra nota"})) ||
        (number % 3 == 2 && Failed(records.Delete())))
      return false;
  }
  return !Failed(records.Close());
}

TEST_F(KeyedFaults, TwoProcessesShareAPairAndTheDeathOfOneDamagesNothing) {
  constexpr size_t kChanges = 300;
  Forked steady([&] { return Change_Records(first, 's', kChanges); });
  Forked killed([&] { return Change_Records(first, 'k', SIZE_MAX); });
  // The other is still writing: it never stops by itself.
  EXPECT_TRUE(steady.Succeeds());
  killed.Kill();

  // The command-line tool is the first to open the file after the kill, so any journal left behind
  // has to be enough for plain SQLite to recover the data.
  const test::Outcome check =
      test::Run_Command({.program = "sqlite3", .arguments = {"uno.dat", "PRAGMA integrity_check"}});
  EXPECT_EQ(check.output, "ok\n");
  const test::Texts names = Examine(first, "uno.dat");
  EXPECT_EQ(std::ranges::count_if(names, [](const std::string& name) { return name[0] == 's'; }),
            kChanges - kChanges / 3);

  // Serials are never given twice: not even those of the records that the killed one lost.
  ASSERT_EQ(first.Open(), None);
  std::map<std::string, RecordPosition> saved;
  uint32_t highest = 0;
  // The loop ends with the first read that fails, normally at the end of the file. It notes where
  // each survivor lies and the highest serial among them.
  for (ReadMode mode = ReadMode::First; !Failed(first.Read(mode)); mode = ReadMode::Next) {
    saved[first.Field()] = first.Position();
    highest = std::max(highest, first.Position().number);
  }
  ASSERT_EQ(first.Append({"nuevo"}), None);
  EXPECT_GT(first.Position().number, highest);
  saved["nuevo"] = first.Position();
  ASSERT_EQ(first.Close(), None);

  // A copy without its index is a sound pair, and every saved position finds its record there.
  ASSERT_EQ(test::Run_Command({.program = "cp", .arguments = {"uno.dat", "dos.dat"}}).exitCode, 0);
  // Makes certain that the open below finds no index and has to do without one.
  ASSERT_FALSE(fs::exists("dos.idx"));
  ASSERT_EQ(second.Open(), None);
  for (const auto& [name, position] : saved) {
    ASSERT_EQ(Read_At_Position(second.file, second.view, position), None) << name;
    EXPECT_EQ(second.Field(), name);
  }
  EXPECT_EQ(Verify_Keyed_File(second.file), 0);
  ASSERT_EQ(second.Close(), None);
}

TEST_F(KeyedFaults, FourWritersOfTwoFilesInOppositeOrdersAllFinish) {
  constexpr size_t kRecordsEach = 150;
  // The closure it returns captures by copy, because it is run after this call has ended. `done`
  // stops a writer at its first failure, and the steps after that are skipped.
  const auto write = [&](char writer, const Records& one, const Records& other) {
    return [=] {
      // A writer that fails says where, so that a failure explains itself.
      const auto works = [&](std::string_view step, size_t number, RuntimeError error) {
        if (!Failed(error)) return true;
        fmt::print(stderr, "writer {}: {} {} failed with {}\n", writer, step, number,
                   static_cast<int>(error));
        return false;
      };
      bool done = works("open of the first file", 0, one.Open()) &&
                  works("open of the second file", 0, other.Open());
      for (size_t number = 0; done && number < kRecordsEach; ++number) {
        done = works("append to the first file", number, one.Append({Name_Of(number, writer)})) &&
               works("append to the second file", number, other.Append({Name_Of(number, writer)}));
      }
      return done && works("close of the first file", 0, one.Close()) &&
             works("close of the second file", 0, other.Close());
    };
  };
  // All four run before the first is waited for. Two take the files in one order and two in the
  // other, which would end in a deadlock if a writer kept one file locked while waiting for the
  // other.
  Forked writers[] = {Forked(write('a', first, second)), Forked(write('b', second, first)),
                      Forked(write('c', first, second)), Forked(write('d', second, first))};
  for (Forked& writer : writers) EXPECT_TRUE(writer.Succeeds());
  EXPECT_EQ(Examine(first, "uno.dat").size(), 4 * kRecordsEach);
  EXPECT_EQ(Examine(second, "dos.dat").size(), 4 * kRecordsEach);
}

TEST_F(KeyedFaults, AProcessThatNeverPausesGivesWayAndItsDeathHarmsNobody) {
  Forked restless([&] {
    bool going = !Failed(first.Open());
    for (size_t number = 0; going; ++number) {
      going = !Failed(first.Append({Name_Of(number, 'r')})) &&
              !Failed(first.Rewrite({Name_Of(number, 'r'), "otra"})) &&
              (number % 2 == 0 || !Failed(first.Delete()));
    }
    return false;
  });
  // SQLite's rollback journal appears when a change is under way, so from here on this process
  // competes with a writer that is already busy.
  ASSERT_TRUE(test::Wait_Until([] { return fs::exists("uno.dat-journal"); }));
  ASSERT_EQ(first.Open(), None);
  for (size_t number = 0; number < 40; ++number) {
    // The first 20 appends have to get their turn beside the living writer; the other 20 must work
    // after it died at an arbitrary point.
    if (number == 20) restless.Kill();
    ASSERT_EQ(first.Append({Name_Of(number)}), None);
    ASSERT_EQ(Flush_Files(), None);
  }
  ASSERT_EQ(first.Close(), None);
  EXPECT_THAT(Examine(first, "uno.dat"), testing::Contains(testing::StartsWith("w")).Times(40));
}

TEST_F(KeyedFaults, AnIndexDeletedUnderAWriterIsMadeAgainAndBothGoOn) {
  ASSERT_EQ(first.Open(), None);
  first.Fill({"a"});
  fs::remove("uno.idx");
  // Both handles now name the same pair, so the second opens it while the first still has it open
  // and the index file is gone.
  ASSERT_EQ(Set_File_Name(second.file, "uno"), None);
  ASSERT_EQ(second.Open(), None);
  second.Fill({"b"});
  first.Fill({"c"});
  ASSERT_EQ(second.Close(), None);
  // Refused because the first handle still has the pair open.
  EXPECT_EQ(Delete_File(second.file), EraseFailed);
  EXPECT_THAT(first.All(), testing::ElementsAre("a", "b", "c"));
}

// More than the free room of a new pair's large pages, so that the data file has to grow.
constexpr size_t kOverflowingRecords = 1000;

// A limit on the size of files fails writes as a full disk does.
class FullDisk {
 public:
  explicit FullDisk(rlim_t room) {
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code under test can report.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &former_);
    // Only the soft limit is lowered. The hard one stays, since an unprivileged process could not
    // raise it again and the destructor could not restore the former state.
    const rlimit limited{room, former_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FullDisk() { setrlimit(RLIMIT_FSIZE, &former_); }

 private:
  rlimit former_{};
};

TEST_F(KeyedFaults, AFullDiskIsReportedAndKeepsWhatWasFlushed) {
  ASSERT_EQ(first.Open(), None);
  ASSERT_EQ(second.Open(), None);
  first.Fill({"flushed"});
  ASSERT_EQ(Flush_Files(), None);
  {
    const FullDisk fullDisk(fs::file_size("uno.dat") + 1024);
    // The results are not checked here, as the lack of room may show in an append or not before
    // the flush, whose result is what counts.
    for (size_t number = 0; number < kOverflowingRecords; ++number)
      first.Append({Name_Of(number, 'x')});
    second.Fill({"fits"});
    EXPECT_EQ(Flush_Files(), ReadWriteFailed);
  }
  EXPECT_THAT(first.All(), testing::Contains("flushed"));
  EXPECT_EQ(first.Append({"later"}), None);
  EXPECT_EQ(first.Close(), None);
  EXPECT_EQ(second.Close(), None);
  // How many of the "x" records remain is left open, hence a superset. The second file must hold
  // its one record exactly, although the flush that covered both failed.
  EXPECT_THAT(Examine(first, "uno.dat"), testing::IsSupersetOf({"flushed", "later"}));
  EXPECT_THAT(Examine(second, "dos.dat"), testing::ElementsAre("fits"));
}

TEST_F(KeyedFaults, ACommitThatFailsBetweenCallsFailsTheNextWriteAndTheClose) {
  ASSERT_EQ(first.Open(), None);
  {
    const FullDisk fullDisk(fs::file_size("uno.dat") + 4096);
    for (size_t number = 0;
         number < kOverflowingRecords && !Failed(first.Append({Name_Of(number)}));)
      ++number;
    // Commits outside any read or write, so a failure has no caller to go to and must be kept for
    // the next write, the "late" one below.
    Commit_Keyed_Files();
  }
  first.Append({"late"});
  EXPECT_FALSE(Take_Commit_Failure()) << "a write has reported it";
  EXPECT_EQ(first.Close(), CloseFailed);
  // "w0000999" would be there only if all 1000 records had been stored.
  EXPECT_THAT(Examine(first, "uno.dat"),
              testing::Not(testing::Contains(Name_Of(kOverflowingRecords - 1))));
}

TEST(SequentialFaults, AFullDiskLeavesTheFileAndItsCountAsTheyWere) {
  ProgramBuilder program;
  const FileHandle handle = program.SequentialFile("lista", {Text("nombre", 4)});
  const test::DeclaredFiles declared({handle});
  const Records list(handle);
  test::Write_File("lista", "AAAABBBB");
  ASSERT_EQ(list.Open(), None);
  // The results are kept and compared after the limit is lifted, because a failed expectation
  // prints, and that output could itself hit the limit of 10 bytes.
  RuntimeError appended{};
  RuntimeError inserted{};
  {
    // Two records of 4 bytes make 8, so a limit of 10 lets half of a third through. That half must
    // be taken back for the file to read as before.
    const FullDisk fullDisk(10);
    appended = list.Append({"CCCC"});
    inserted = list.Write({"DDDD"});
  }
  EXPECT_EQ(appended, ReadWriteFailed);
  EXPECT_EQ(inserted, ReadWriteFailed);
  EXPECT_EQ(Current_Or_Count(list.file, 1, false), 2U);
  EXPECT_EQ(test::Read_File("lista"), "AAAABBBB");
}

}  // namespace
}  // namespace kiv::builder
