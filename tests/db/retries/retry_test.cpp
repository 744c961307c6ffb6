// How a keyed file's calls wait out a record that another process holds: each is made again after
// a pause of 0, 1, 2 ... 9 milliseconds, ten times at most, and the tenth answer stands.
#include <gmock/gmock.h>

#include <chrono>

#include "db/file_table.h"
#include "db/keyed/keyed_set.h"
#include "db/keyed/switches.h"
#include "db/support/record_files.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using isam::Code;
using Retry = KeyedSet::Retry;

class KeyedRetries : public testing::Test {
 protected:
  KeyedRetries() : declared({file}), set(*Get_File(file.Ref().file)) {}
  ~KeyedRetries() override { Keyed_Switches().sawLockConflict = false; }

  // Answers the scripted codes in turn, and then Ok.
  int Calls(const std::vector<Code>& answers, Retry retry, Code& result) {
    int calls = 0;
    result = set.Call("NXTREC", retry, [&](isam::FileSet&) {
      return calls < std::ssize(answers) ? answers[calls++] : (++calls, Code::Ok);
    });
    return calls;
  }

  ProgramBuilder program;
  FileHandle file = program.KeyedFile("bonos", {Text("isin", 12)}, Key("isin"));
  test::DeclaredFiles declared;
  KeyedSet set;
};

TEST_F(KeyedRetries, ABusyOrGoneRecordIsTriedTenTimesAtMost) {
  const std::vector<Code> busy(12, Code::Busy);
  const struct {
    std::vector<Code> answers;
    Retry retry;
    int calls;
    Code result;
    bool conflict;
  } cases[] = {
      {{Code::Busy, Code::Busy, Code::Busy}, Retry::WhileBusy, 4, Code::Ok, true},
      {busy, Retry::WhileBusy, 10, Code::Busy, true},
      {{Code::RecordGone}, Retry::WhileBusyOrGone, 2, Code::Ok, true},
      {{Code::RecordGone}, Retry::WhileBusy, 1, Code::RecordGone, false},
      {{Code::DuplicateKey}, Retry::WhileBusyOrGone, 1, Code::DuplicateKey, false},
      {{Code::NotFound}, Retry::WhileBusy, 1, Code::NotFound, false},
  };
  for (const auto& [answers, retry, calls, result, conflict] : cases) {
    Keyed_Switches().sawLockConflict = false;
    Code answered{};
    EXPECT_EQ(Calls(answers, retry, answered), calls) << calls;
    EXPECT_EQ(answered, result) << calls;
    EXPECT_EQ(Keyed_Switches().sawLockConflict, conflict) << calls;
  }
}

// The pauses add up to 45 milliseconds; a success keeps the failure met before it for the report.
TEST_F(KeyedRetries, TheTenCallsPauseAndTheLastFailureIsKept) {
  const auto start = std::chrono::steady_clock::now();
  Code answered{};
  ASSERT_EQ(Calls(std::vector<Code>(10, Code::Busy), Retry::WhileBusy, answered), 10);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
  EXPECT_EQ(Calls({}, Retry::WhileBusy, answered), 1);
  EXPECT_EQ(answered, Code::Ok);
  EXPECT_EQ(set.TakeLastError(), static_cast<int>(Code::Busy));
  EXPECT_EQ(set.TakeLastError(), 0);
}

// A write first takes the file's turn to write: where that fails, the write is not made.
TEST_F(KeyedRetries, AWriteWhoseLockFailsMakesNoCall) {
  int calls = 0;
  const Code answered =
      set.Call(KeyedSet::Labels{"ADDREC", "NADDREC-LockISAM(ENABLE)"}, Retry::WhileBusyOrGone,
               [&](isam::FileSet&) { return ++calls, Code::Ok; });
  EXPECT_EQ(answered, Code::Missing);  // the pair is not open
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(set.TakeLastError(), static_cast<int>(Code::Missing));
}

}  // namespace
}  // namespace kiv::builder
