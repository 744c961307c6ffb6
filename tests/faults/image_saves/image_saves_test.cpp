// The image of a persistent memory file on a failing disk, and beside other programs that save it:
// a close that did not save is told so, and no close drops what another program saved.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "faults/image_saves/image_programs.h"
#include "platform/bytes.h"
#include "support/damaged_files/damaged_files.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

struct Failure {
  std::string_view name;
  std::vector<std::string> (*disk)();
  int error;
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

const Failure kFailures[] = {
    {"FullDisk", [] { return test::Uncreatable_Files("persistentes_s/.kiv-"); }, 112},
    {"RenameFails", [] { return test::Unrenamable_Files("persistentes_s/.kiv-"); }, 1117},
    {"SyncFails", [] { return test::Unsyncable_Files("persistentes_s/.kiv-"); }, 1117},
};

class FailedSave : public ImageSaves, public testing::WithParamInterface<Failure> {};

// The close, or the program's end, that could not save is an error like any failed close; the
// earlier image stays whole.
TEST_P(FailedSave, IsTheClosesErrorAndLeavesTheEarlierImage) {
  const Failure& failure = GetParam();
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  const std::string earlier = test::Read_File(Image());
  const std::string told = fmt::format("The file could not be closed [saldos, {}]", failure.error);
  const std::string logged = fmt::format(
      "Table saldos, (save) failed with error {}, the earlier image stays", failure.error);

  Balances branch("rama");
  branch.StartAdding(kRecords + 1, kRecords + 5, "rama", [&](Code& code) {
    branch.CloseOrPrintError(code);
    code.Print("after");
  });
  const test::RunResult branched =
      installation.Run(branch.program, {.environment = failure.disk()});
  EXPECT_EQ(branched.exitCode, 0) << branched.log;
  EXPECT_THAT(branched.printed,
              ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "), HasSubstr(told)), "after"))
      << branched.log;
  EXPECT_THAT(branched.log, HasSubstr(logged));
  EXPECT_TRUE(test::Read_File(Image()) == earlier);

  // Without a branch the program stops there.
  Balances plain("llano");
  plain.StartAdding(kRecords + 1, kRecords + 5, "llano", [&](Code& code) {
    code.Close(plain.file);
    code.Print("after");
  });
  const test::RunResult stopped = installation.Run(plain.program, {.environment = failure.disk()});
  EXPECT_NE(stopped.exitCode, 0) << stopped.log;
  EXPECT_THAT(stopped.printed, Not(Contains("after")));
  EXPECT_THAT(stopped.log, HasSubstr("[Error:" + told));
  EXPECT_TRUE(test::Read_File(Image()) == earlier);

  // The program's end saves what it left open, and fails as the close would.
  Balances open("abierto");
  open.StartAdding(kRecords + 1, kRecords + 5, "abierto", [&](Code& code) { code.Print("added"); });
  const test::RunResult ended = installation.Run(open.program, {.environment = failure.disk()});
  EXPECT_THAT(ended.printed, ElementsAre("added"));
  EXPECT_NE(ended.exitCode, 0) << ended.log;
  EXPECT_THAT(ended.log, HasSubstr("[Error:" + told));
  EXPECT_THAT(ended.log, HasSubstr(logged));
  EXPECT_TRUE(test::Read_File(Image()) == earlier);

  // Emptying a file saves it first: when that fails the records stay where they are.
  Balances erase("borrar");
  erase.StartAdding(kRecords + 1, kRecords + 5, "borrar", [&](Code& code) {
    Erase_File(code, erase.file, [&] { code.Print(Join({"ERASE FAILED: ", erase.last})); });
    erase.Count(code);
  });
  const test::RunResult erased = installation.Run(erase.program, {.environment = failure.disk()});
  EXPECT_THAT(erased.printed,
              ElementsAre(AllOf(HasSubstr("ERASE FAILED: "),
                                HasSubstr(fmt::format("[saldos, {}]", failure.error))),
                          std::to_string(kRecords + 5)))
      << erased.log;
  EXPECT_TRUE(test::Read_File(Image()) == earlier);

  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords)));
}

INSTANTIATE_TEST_SUITE_P(Disks, FailedSave, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The new image took the earlier one's place, but its folder did not reach the disk, and a power
// cut may bring the earlier one back: that is no success either.
TEST_F(ImageSaves, AFolderThatCannotBeSyncedFailsTheClose) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  Balances branch("rama");
  branch.StartAdding(kRecords + 1, kRecords + 5, "rama",
                     [&](Code& code) { branch.CloseOrPrintError(code); });
  const test::RunResult result =
      installation.Run(branch.program, {.environment = test::Unsyncable_Folders(kFolder)});
  EXPECT_THAT(result.printed,
              ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "),
                                HasSubstr("The file could not be closed [saldos, 1117]"))))
      << result.log;
  EXPECT_THAT(result.log, HasSubstr("Table saldos, (save) failed with error 1117: the image is in "
                                    "place, but not its folder on the disk"));
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords + 5)));
}

// An image that cannot be read stays as it is, so what an open changes is not saved: a close that
// would drop a change is told so, one that changed nothing is not.
TEST_F(ImageSaves, AnImageThatNoCloseReplacesFailsTheCloseThatChangedTheFile) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  const std::string earlier = test::Read_File(Image());
  Balances branch("rama");
  branch.StartAdding(kRecords + 1, kRecords + 1, "rama",
                     [&](Code& code) { branch.CloseOrPrintError(code); });
  const test::RunResult result =
      installation.Run(branch.program, {.environment = test::Unreadable_File(Image())});
  EXPECT_THAT(result.printed,
              ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "),
                                HasSubstr("The file could not be closed [saldos, 1117]"))))
      << result.log;
  EXPECT_THAT(result.log, HasSubstr("Table saldos, (save) the image is left as the open found "
                                    "it; the 1 records of this open are not saved"));
  EXPECT_TRUE(test::Read_File(Image()) == earlier);
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords)));
}

// A damaged image's copy whose folder cannot be synced may be gone after a power cut: the image
// stays, as it does when no copy can be made.
TEST_F(ImageSaves, ADamagedImageWhoseCopyMayNotStayIsLeftAsItIs) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  std::string damaged = test::Read_File(Image());
  damaged.resize(damaged.size() - 10);
  test::Write_File(Image(), damaged);
  const test::RunResult result =
      installation.Run(counting.program, {.environment = test::Unsyncable_Folders(kFolder)});
  EXPECT_THAT(result.printed, ElementsAre(std::to_string(kRecords - 1)));
  EXPECT_THAT(result.log, HasSubstr("it could not be kept aside, error 1117, so no close "
                                    "replaces it"));
  EXPECT_TRUE(test::Read_File(Image()) == damaged);
}

TEST_F(TwoPrograms, AddsOfBothAreKept) {
  for (const bool imageThere : {false, true}) {
    SCOPED_TRACE(imageThere ? "over an image" : "without one");
    fs::remove_all(installation / kFolder);
    if (imageThere) {
      ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
    }
    const int base = imageThere ? kRecords : 0;
    Balances first("uno");
    const auto stopped =
        StartStopped(first, [&](Code& code) { first.Add(code, base + 1, base + kRecords, "uno"); });
    ASSERT_TRUE(stopped);
    const test::RunResult other = RunOther([&](Balances& balances, Code& code) {
      balances.Add(code, base + kRecords + 1, base + 2 * kRecords, "otro");
    });
    EXPECT_THAT(other.printed, ElementsAre("closed")) << other.log;
    kill(stopped->Handle().Id(), SIGCONT);
    const test::RunResult closed = stopped->Finish();
    EXPECT_THAT(closed.printed, ElementsAre("closed")) << closed.log;
    EXPECT_THAT(closed.log,
                HasSubstr(fmt::format("Table saldos, (save) another program saved the image after "
                                      "this open loaded it: its {} records added, 0 changed and 0 "
                                      "removed are kept with this open's",
                                      kRecords)));
    EXPECT_THAT(Counted(), ElementsAre(std::to_string(base + 2 * kRecords)));
  }
}

// What the other removed and changed of records that this program left alone goes too.
TEST_F(TwoPrograms, ChangesOfDifferentRecordsAreKept) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  Balances first("uno");
  const auto stopped = StartStopped(first, [&](Code& code) {
    code.Read(first.file, first.file.Key().Equal({1}));
    code.Set(first.file["titular"], "uno");
    code.Rewrite(first.file);
  });
  ASSERT_TRUE(stopped);
  const test::RunResult other = RunOther([&](Balances& balances, Code& code) {
    code.Read(balances.file, balances.file.Key().Equal({2}));
    code.Set(balances.file["titular"], "otro");
    code.Rewrite(balances.file);
    code.Read(balances.file, balances.file.Key().Equal({3}));
    code.Delete(balances.file);
  });
  EXPECT_THAT(other.printed, ElementsAre("closed")) << other.log;
  kill(stopped->Handle().Id(), SIGCONT);
  const test::RunResult closed = stopped->Finish();
  EXPECT_THAT(closed.printed, ElementsAre("closed")) << closed.log;
  EXPECT_THAT(closed.log, HasSubstr("its 1 records added, 0 changed and 2 removed"));

  Balances reading("leer");
  reading.program.Start([&](Code& code) {
    code.Open(reading.file);
    for (int account = 1; account <= 3; ++account) {
      code.Read(reading.file, reading.file.Key().Equal({account}), [&] { code.Print("missing"); });
      code.Print(Join({reading.file["cuenta"], " ", reading.file["titular"]}));
    }
    reading.Count(code);
  });
  const test::RunResult read = installation.Run(reading.program);
  EXPECT_THAT(read.printed,
              ElementsAre("1 uno", "2 otro", "missing", "2 otro", std::to_string(kRecords - 1)))
      << read.log;
}

// A program that only read the file saves it as it loaded it: nothing to keep, nothing to say.
TEST_F(TwoPrograms, AReaderInBetweenChangesNothing) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  Balances first("uno");
  const auto stopped =
      StartStopped(first, [&](Code& code) { first.Add(code, kRecords + 1, kRecords + 1, "uno"); });
  ASSERT_TRUE(stopped);
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords)));
  kill(stopped->Handle().Id(), SIGCONT);
  const test::RunResult closed = stopped->Finish();
  EXPECT_THAT(closed.printed, ElementsAre("closed")) << closed.log;
  EXPECT_THAT(closed.log, Not(HasSubstr("another program saved the image")));
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords + 1)));
}

// A save that takes long, as on a slow share, holds the image: a close that cannot wait for it
// does not race it, whose image would then take the place of its own.
TEST_F(TwoPrograms, ASaveThatHoldsTheImageTooLongIsNotRaced) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  Balances first("uno");
  first.StartAdding(kRecords + 1, kRecords + 1, "uno", [&](Code& code) {
    code.Close(first.file);
    code.Print("closed");
  });
  // Stopped in its save, once its new image is on the disk and before it is put in place.
  const auto stopped = installation.Start(
      first.program, {.environment = test::Stopped_After_Sync("persistentes_s/.kiv-")});
  ASSERT_TRUE(Stopped(*stopped)) << stopped->Log();
  const test::RunResult other = RunOther([&](Balances& balances, Code& code) {
    balances.Add(code, kRecords + 2, kRecords + 2, "otro");
  });
  EXPECT_NE(other.exitCode, 0);
  EXPECT_THAT(other.printed, IsEmpty());
  EXPECT_THAT(other.log, HasSubstr("[Error:The file could not be closed [saldos, 32]"));
  EXPECT_THAT(other.log, HasSubstr("Table saldos, (save) another program has been saving the "
                                   "image for more than 10 s: the image stays as it is, and the "
                                   "301 records of this open are not in it; they are kept as "));
  kill(stopped->Handle().Id(), SIGCONT);
  const test::RunResult closed = stopped->Finish();
  EXPECT_THAT(closed.printed, ElementsAre("closed")) << closed.log;

  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords + 1)));
  const std::vector<fs::path> copies = test::Kept_Copies(installation / kFolder, "saldos");
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_THAT(test::Read_File(copies[0]), HasSubstr("otro"));
}

// What both did to one record, or to one key.
struct Clash {
  std::string_view name;
  std::function<void(Balances&, Code&, std::string_view holder)> change;
  std::string_view reason;
};

void PrintTo(const Clash& clash, std::ostream* out) { *out << clash.name; }

const Clash kClashes[] = {
    {"OneRecordChangedByBoth",
     [](Balances& balances, Code& code, std::string_view holder) {
       code.Read(balances.file, balances.file.Key().Equal({1}));
       code.Set(balances.file["titular"], holder);
       code.Rewrite(balances.file);
     },
     "both removed or changed one record"},
    {"OneKeyAddedByBoth",
     [](Balances& balances, Code& code, std::string_view holder) {
       balances.Add(code, kRecords + 1, kRecords + 1, holder);
     },
     "both gave a record one key"},
};

class ClashingPrograms : public TwoPrograms, public testing::WithParamInterface<Clash> {};

// Neither program's change is dropped. The image stays as the other saved it, which was told
// success; this close is told it failed, and its records are kept aside.
TEST_P(ClashingPrograms, KeepTheImageOfTheFirstAndTheOtherAside) {
  const Clash& clash = GetParam();
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  Balances first("uno");
  const auto stopped = StartStopped(first, [&](Code& code) {
    clash.change(first, code, "uno");
    first.Add(code, kRecords + 2, kRecords + 2, "uno");
  });
  ASSERT_TRUE(stopped);
  const test::RunResult other =
      RunOther([&](Balances& balances, Code& code) { clash.change(balances, code, "otro"); });
  EXPECT_THAT(other.printed, ElementsAre("closed")) << other.log;
  const std::string saved = test::Read_File(Image());
  kill(stopped->Handle().Id(), SIGCONT);
  const test::RunResult closed = stopped->Finish();
  EXPECT_THAT(closed.printed,
              ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "),
                                HasSubstr("The file could not be closed [saldos, 32]")),
                          "closed"))
      << closed.log;
  EXPECT_THAT(closed.log, HasSubstr("Table saldos, (save) another program saved the image after "
                                    "this open loaded it, and "));
  EXPECT_THAT(closed.log, HasSubstr(clash.reason));
  EXPECT_THAT(closed.log, HasSubstr("the image stays as it is, and the "));
  EXPECT_THAT(closed.log, HasSubstr(" records of this open are not in it; they are kept as "
                                    "persistentes_s\\saldos.damaged-"));
  EXPECT_TRUE(test::Read_File(Image()) == saved);
  const std::vector<fs::path> copies = test::Kept_Copies(installation / kFolder, "saldos");
  ASSERT_EQ(copies.size(), 1U);
  const std::string kept = test::Read_File(copies[0]);
  EXPECT_THAT(kept, HasSubstr("uno"));
  EXPECT_THAT(kept, Not(HasSubstr("otro")));

  // The copy is an image that a program can load.
  fs::copy_file(copies[0], Image(), fs::copy_options::overwrite_existing);
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(ByteReader(kept).Seek(4).U32())));
}

INSTANTIATE_TEST_SUITE_P(Clashes, ClashingPrograms, testing::ValuesIn(kClashes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::builder
