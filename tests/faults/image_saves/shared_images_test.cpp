// Two programs that meet on the image of one persistent memory file: whatever each was told it
// saved is in the image, and neither is told of a clash that there is none.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>

#include "builder/file_statements.h"
#include "faults/image_saves/image_programs.h"
#include "support/damaged_files/damaged_files.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr int kAdded = 100;

// Saves that meet are a race: the fault shows in some rounds only, so many are run.
constexpr int kRounds = 12;
constexpr auto kRoundsTime = std::chrono::seconds(60);

struct Meeting {
  std::string_view name;
  bool overAnImage;
  // The disk as a program sees it that runs on the machine whose folder is given.
  std::vector<std::string> (*disk)(const fs::path& machine);
};

void PrintTo(const Meeting& meeting, std::ostream* out) { *out << meeting.name; }

const Meeting kMeetings[] = {
    {"FirstSaves", false, [](const fs::path&) { return std::vector<std::string>{}; }},
    // As on NFS, where the image that a save holds must be open for writing to be locked.
    {"OverAnImageWhoseLocksNeedWriting", true,
     [](const fs::path&) { return test::Exclusive_Locks_Need_Writing("persistentes_s/saldos"); }},
    // As on NFS mounted with local_lock=flock: the holder marks' byte-range locks reach the other
    // machine, and so must the lock that keeps the saves' turns.
    {"OnMachinesThatShareOnlyByteRangeLocks", true, test::Whole_File_Locks_Seen_Only_By},
    {"FirstSavesOnMachinesThatShareOnlyByteRangeLocks", false, test::Whole_File_Locks_Seen_Only_By},
};

class MeetingSaves : public TwoPrograms, public testing::WithParamInterface<Meeting> {};

// Both programs add their accounts and close at the same moment: the second save waits for the
// first and merges it.
TEST_P(MeetingSaves, TakeTurns) {
  const Meeting& meeting = GetParam();
  const int base = meeting.overAnImage ? kRecords : 0;
  const auto until = std::chrono::steady_clock::now() + kRoundsTime;
  for (int round = 1; round <= kRounds && std::chrono::steady_clock::now() < until; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    fs::remove_all(installation / kFolder);
    if (meeting.overAnImage) {
      ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
    }
    Balances first("uno");
    Balances second("dos");
    const auto one = StartStopped(
        first, [&](Code& code) { first.Add(code, base + 1, base + kAdded, "uno"); },
        meeting.disk(installation / "maquina-uno"));
    const auto two = StartStopped(
        second, [&](Code& code) { second.Add(code, base + kAdded + 1, base + 2 * kAdded, "dos"); },
        meeting.disk(installation / "maquina-dos"));
    ASSERT_TRUE(one && two);
    kill(one->Handle().Id(), SIGCONT);
    kill(two->Handle().Id(), SIGCONT);
    const test::RunResult firstClosed = one->Finish();
    const test::RunResult secondClosed = two->Finish();
    ASSERT_THAT(firstClosed.printed, ElementsAre("closed")) << firstClosed.log;
    ASSERT_THAT(secondClosed.printed, ElementsAre("closed")) << secondClosed.log;
    ASSERT_THAT(Counted(), ElementsAre(std::to_string(base + 2 * kAdded)));
  }
}

INSTANTIATE_TEST_SUITE_P(Meetings, MeetingSaves, testing::ValuesIn(kMeetings),
                         [](const auto& info) { return std::string(info.param.name); });

void Remove_Account(Balances& balances, Code& code, int account) {
  code.Read(balances.file, balances.file.Key().Equal({account}));
  code.Delete(balances.file);
}

void Rename_Holder(Balances& balances, Code& code, int account, std::string_view holder) {
  code.Read(balances.file, balances.file.Key().Equal({account}));
  code.Set(balances.file["titular"], holder);
  code.Rewrite(balances.file);
}

class SharedImages : public TwoPrograms {
 protected:
  // For each account, its holder, or "missing"; then the count.
  std::vector<std::string> Holders(const std::vector<int>& accounts) {
    Balances reading("leer");
    reading.program.Start([&](Code& code) {
      code.Open(reading.file);
      for (const int account : accounts) {
        code.Read(reading.file, reading.file.Key().Equal({account}),
                  [&] { code.Set(reading.file["titular"], "missing"); });
        code.Print(reading.file["titular"]);
      }
      reading.Count(code);
    });
    return installation.Run(reading.program).printed;
  }
};

// Both removed one record, and one of them added another: they agree, whichever saves first.
TEST_F(SharedImages, ARecordThatBothRemovedIsNoClash) {
  constexpr int kNew = kRecords + 1;
  for (const bool adderFirst : {false, true}) {
    SCOPED_TRACE(adderFirst ? "the one that adds saves first" : "the one that adds saves last");
    fs::remove_all(installation / kFolder);
    ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
    Balances first("uno");
    const auto stopped = StartStopped(first, [&](Code& code) {
      Remove_Account(first, code, 1);
      if (!adderFirst) first.Add(code, kNew, kNew, "uno");
    });
    ASSERT_TRUE(stopped);
    const test::RunResult other = RunOther([&](Balances& balances, Code& code) {
      Remove_Account(balances, code, 1);
      if (adderFirst) balances.Add(code, kNew, kNew, "otro");
    });
    EXPECT_THAT(other.printed, ElementsAre("closed")) << other.log;
    kill(stopped->Handle().Id(), SIGCONT);
    const test::RunResult closed = stopped->Finish();
    EXPECT_THAT(closed.printed, ElementsAre("closed")) << closed.log;
    EXPECT_THAT(Holders({1, kNew}),
                ElementsAre("missing", adderFirst ? "otro" : "uno", std::to_string(kRecords)));
  }
}

// What one removed and the other changed is a clash, whichever saves first: the image stays as the
// first left it, and the second's records are kept aside.
TEST_F(SharedImages, ARecordThatOneRemovedAndTheOtherChangedIsAClash) {
  for (const bool removerFirst : {false, true}) {
    SCOPED_TRACE(removerFirst ? "the one that removes saves first" : "it saves last");
    fs::remove_all(installation / kFolder);
    ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
    Balances first("uno");
    const auto stopped = StartStopped(first, [&](Code& code) {
      if (removerFirst) {
        Rename_Holder(first, code, 1, "uno");
      } else {
        Remove_Account(first, code, 1);
      }
    });
    ASSERT_TRUE(stopped);
    const test::RunResult other = RunOther([&](Balances& balances, Code& code) {
      if (removerFirst) {
        Remove_Account(balances, code, 1);
      } else {
        Rename_Holder(balances, code, 1, "otro");
      }
    });
    EXPECT_THAT(other.printed, ElementsAre("closed")) << other.log;
    kill(stopped->Handle().Id(), SIGCONT);
    const test::RunResult closed = stopped->Finish();
    EXPECT_THAT(closed.printed,
                ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "),
                                  HasSubstr("The file could not be closed [saldos, 32]")),
                            "closed"))
        << closed.log;
    EXPECT_THAT(closed.log, HasSubstr("both removed or changed one record"));
    EXPECT_THAT(Holders({1}), ElementsAre(removerFirst ? "missing" : "otro",
                                          std::to_string(removerFirst ? kRecords - 1 : kRecords)));
  }
}

// A save that merged the other's changes and then failed is tried again at the close: what it
// merged is not taken for a change of its own, nor merged again.
TEST_F(SharedImages, ASaveTriedAgainAfterAFailedMergeMergesNothingTwice) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  Balances first("uno");
  const auto stopped = StartStopped(
      first, [&](Code& code) { first.Add(code, kRecords + 1, kRecords + 1, "uno"); },
      test::Sync_Failing_Once(".tmp"),
      [&](Code& code) {
        // Emptying saves first, which fails here: the file keeps its records for the close.
        Erase_File(code, first.file, [&] { code.Print(Join({"ERASE FAILED: ", first.last})); });
      });
  ASSERT_TRUE(stopped);
  const test::RunResult other = RunOther([&](Balances& balances, Code& code) {
    Rename_Holder(balances, code, 2, "otro");
    balances.Add(code, kRecords + 2, kRecords + 2, "otro");
  });
  EXPECT_THAT(other.printed, ElementsAre("closed")) << other.log;
  kill(stopped->Handle().Id(), SIGCONT);
  const test::RunResult closed = stopped->Finish();
  EXPECT_THAT(
      closed.printed,
      ElementsAre(AllOf(HasSubstr("ERASE FAILED: "), HasSubstr("[saldos, 1117]")), "closed"))
      << closed.log;
  EXPECT_THAT(Holders({2, kRecords + 1, kRecords + 2}),
              ElementsAre("otro", "uno", "otro", std::to_string(kRecords + 2)));
}

// A number that no process has here, as that of a process of another machine means nothing here.
pid_t Ended_Process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The new image that a save is writing, beside the image.
std::optional<fs::path> Image_Being_Written(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".kiv-") && name.ends_with(".tmp")) return entry.path();
  }
  return std::nullopt;
}

// A share between two machines, as a program that runs on the machine whose folder is given sees
// it.
struct Share {
  std::string_view name;
  std::vector<std::string> (*locks)(const fs::path& machine);
};

void PrintTo(const Share& share, std::ostream* out) { *out << share.name; }

const Share kShares[] = {
    // As NFS with local_lock=flock: the writer's byte-range lock reaches the other machine.
    {"KeepingWholeFileLocksToEachMachine", test::Whole_File_Locks_Seen_Only_By},
    // No lock reaches: the writer's holder mark, fresh, says that its machine is at work there.
    {"CarryingNoLocks", test::No_Locks_Seen_Beyond},
};

class SweepsOfAnotherMachine : public SharedImages, public testing::WithParamInterface<Share> {};

// A program of another machine starts while this one writes its image: the number in the new
// image's name means nothing there, and its sweep of what killed programs left leaves the new
// image, so that the save goes on; where before the sweep removed it and the close failed.
TEST_P(SweepsOfAnotherMachine, LeaveASaveInProgress) {
  Balances first("uno");
  first.StartAdding(1, kAdded, "uno", [&](Code& code) {
    first.CloseOrPrintError(code);
    code.Print("closed");
  });
  const auto saving = installation.Start(
      first.program,
      {.environment = test::Joined(
           test::Joined(GetParam().locks(installation / "maquina-uno"), test::On_Host("otra-caja")),
           test::Stopped_After_Sync(".tmp"))});
  ASSERT_TRUE(Stopped(*saving)) << saving->Log();
  const std::optional<fs::path> written = Image_Being_Written(installation / kFolder);
  ASSERT_TRUE(written);
  const fs::path seen = written->parent_path() / fmt::format(".kiv-{}-1.tmp", Ended_Process());
  fs::rename(*written, seen);

  ProgramBuilder starting("iniciar");
  starting.Start([](Code& code) { code.Print("hola"); });
  const test::RunResult started =
      installation.Run(starting, {.environment = GetParam().locks(installation / "maquina-dos")});
  EXPECT_THAT(started.printed, ElementsAre("hola")) << started.log;
  EXPECT_TRUE(fs::exists(seen)) << "the other machine's sweep removed the image being written";

  std::error_code gone;
  fs::rename(seen, *written, gone);
  kill(saving->Handle().Id(), SIGCONT);
  const test::RunResult closed = saving->Finish();
  EXPECT_THAT(closed.printed, ElementsAre("closed")) << closed.log;
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kAdded)));
}

INSTANTIATE_TEST_SUITE_P(Shares, SweepsOfAnotherMachine, testing::ValuesIn(kShares),
                         [](const auto& info) { return std::string(info.param.name); });

// The new image was written but could not take the earlier one's place: its sync failed, or a
// program of another machine that cannot see its locks took it for what a killed program left and
// removed it. The close fails, the earlier image stays, and this program's records are kept aside
// under a name that the log gives, where before they were lost.
TEST_F(SharedImages, ANewImageThatCannotTakeItsPlaceIsKeptAside) {
  struct LastStep {
    std::string_view name;
    std::vector<std::string> disk;
    bool removedBeforeItsRename;
    int error;
  };
  const LastStep kLastSteps[] = {
      {"its sync fails", test::Sync_Failing_Once(".tmp"), false, 1117},
      {"removed before its rename", test::Stopped_After_Sync(".tmp"), true, 2},
  };
  for (const LastStep& step : kLastSteps) {
    SCOPED_TRACE(step.name);
    fs::remove_all(installation / kFolder);
    ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
    const std::string earlier = test::Read_File(Image());

    Balances first("uno");
    first.StartAdding(kRecords + 1, kRecords + kAdded, "uno", [&](Code& code) {
      first.CloseOrPrintError(code);
      code.Print("closed");
    });
    const auto saving = installation.Start(first.program, {.environment = step.disk});
    if (step.removedBeforeItsRename) {
      ASSERT_TRUE(Stopped(*saving)) << saving->Log();
      const std::optional<fs::path> written = Image_Being_Written(installation / kFolder);
      ASSERT_TRUE(written);
      fs::remove(*written);
      kill(saving->Handle().Id(), SIGCONT);
    }
    const test::RunResult closed = saving->Finish();

    EXPECT_THAT(
        closed.printed,
        ElementsAre(
            AllOf(HasSubstr("CLOSE FAILED: "),
                  HasSubstr(fmt::format("The file could not be closed [saldos, {}]", step.error))),
            "closed"))
        << closed.log;
    EXPECT_TRUE(test::Read_File(Image()) == earlier);
    const std::vector<fs::path> copies = test::Kept_Copies(installation / kFolder, "saldos");
    if (copies.size() != 1) {
      ADD_FAILURE() << copies.size() << " copies kept: " << closed.log;
      continue;
    }
    EXPECT_THAT(closed.log,
                AllOf(HasSubstr(fmt::format("Table saldos, (save) failed with error {}, the "
                                            "earlier image stays",
                                            step.error)),
                      HasSubstr(fmt::format("{} records of this open are not in it; they are kept "
                                            "as persistentes_s",
                                            kRecords + kAdded)),
                      HasSubstr(copies[0].filename().string())));
    // The copy loads as an image, with every record of that open.
    fs::rename(copies[0], Image());
    EXPECT_THAT(Holders({1, kRecords + kAdded}),
                ElementsAre("primero", "uno", std::to_string(kRecords + kAdded)));
  }
}

// Each close that cannot save keeps its own records aside, and a later one removes none of them:
// a copy that the log named is still there, with that open's records, after more closes have
// failed than the copies of a damaged image that are kept.
TEST_F(SharedImages, EveryCloseThatCannotSaveKeepsItsOwnCopy) {
  constexpr int kCloses = 7;
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  std::vector<std::string> logs;
  for (int close = 1; close <= kCloses; ++close) {
    Balances adding(fmt::format("cierre{}", close));
    adding.StartAdding(kRecords + close, kRecords + close, fmt::format("cierre{}", close),
                       [&](Code& code) {
                         adding.CloseOrPrintError(code);
                         code.Print("closed");
                       });
    const test::RunResult closed =
        installation.Run(adding.program, {.environment = test::Sync_Failing_Once(".tmp")});
    ASSERT_THAT(closed.printed, ElementsAre(HasSubstr("CLOSE FAILED: "), "closed")) << closed.log;
    logs.push_back(closed.log);
  }
  EXPECT_EQ(test::Kept_Copies(installation / kFolder, "saldos").size(), size_t{kCloses});
  for (int close = 1; close <= kCloses; ++close) {
    SCOPED_TRACE(fmt::format("close {}", close));
    const std::string::size_type named = logs[close - 1].find("they are kept as persistentes_s");
    ASSERT_NE(named, std::string::npos) << logs[close - 1];
    const std::string copy = logs[close - 1].substr(
        named + std::string_view("they are kept as persistentes_s").size() + 1);
    const fs::path kept = installation / kFolder / copy.substr(0, copy.find_first_of(" \r\n"));
    ASSERT_TRUE(fs::exists(kept)) << kept;
    fs::copy_file(kept, Image(), fs::copy_options::overwrite_existing);
    EXPECT_THAT(Holders({kRecords + close}),
                ElementsAre(fmt::format("cierre{}", close), std::to_string(kRecords + 1)));
  }
}

// A program of another machine holds the file open where the locks of the two reach each other, as
// on a share whose lock service is on: its mark's lock is seen here, and so would the locks be on
// any new version that it wrote. What a killed program of this machine left is swept, where before
// it stayed for as long as any program of another machine held a file of the folder; a drafts
// folder, which only a whole-file lock holds, stays while the other's mark is fresh.
TEST_F(SharedImages, WhatAKilledProgramLeftGoesWhileAnotherMachineWhoseLocksReachHereHoldsTheFile) {
  Balances other("otro");
  const auto holding = StartStopped(
      other, [&](Code& code) { other.Add(code, 1, kAdded, "otro"); }, test::On_Host("otra-caja"));
  ASSERT_TRUE(holding);
  const pid_t ended = Ended_Process();
  const fs::path left = installation / kFolder / fmt::format(".kiv-{}-1.tmp", ended);
  const fs::path drafts = installation / kFolder / fmt::format(".kiv-{}-2.drafts.tmp", ended);
  test::Write_File(left, "half an image");
  fs::create_directory(drafts);

  ProgramBuilder starting("iniciar");
  starting.Start([](Code& code) { code.Print("hola"); });
  const test::RunResult started = installation.Run(starting);
  EXPECT_THAT(started.printed, ElementsAre("hola")) << started.log;
  EXPECT_FALSE(fs::exists(left)) << "what a killed program left stays beside another's mark";
  EXPECT_TRUE(fs::exists(drafts));

  kill(holding->Handle().Id(), SIGCONT);
  const test::RunResult closed = holding->Finish();
  EXPECT_THAT(closed.printed, ElementsAre("closed")) << closed.log;
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kAdded)));
}

constexpr uid_t kOtherUser = 65534;

// Every user may reach the folders and write in them; the image is root's, for others to read.
void Open_Folders_To_All(const test::Installation& installation) {
  for (fs::path folder = installation.Directory(); folder.has_relative_path();
       folder = folder.parent_path())
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(installation.Directory(), fs::perms::all, fs::perm_options::add);
  fs::permissions(installation / kFolder, fs::perms::all, fs::perm_options::add);
}

// On a disk of its own machine, a user who may write the folder but only read the image takes its
// turn all the same, and its save puts in place an image that holds both users' records.
TEST_F(SharedImages, AUserWhoMayOnlyReadTheImageSavesItOnThisMachinesDisk) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  Open_Folders_To_All(installation);
  Balances other("otro");
  other.StartAdding(kRecords + 1, kRecords + 1, "otro", [&](Code& code) {
    other.CloseOrPrintError(code);
    code.Print("after");
  });
  const test::RunResult result = installation.Run(
      other.program,
      {.environment = test::Own_Folders(kOtherUser, installation.Directory()), .user = kOtherUser});
  EXPECT_THAT(result.printed, ElementsAre("after")) << result.log;
  EXPECT_THAT(Holders({1, kRecords + 1}),
              ElementsAre("primero", "otro", std::to_string(kRecords + 1)));
}

// Over NFS a user who may only read the image cannot lock it: the save does not go on without
// its turn, which would race another's, but fails, and its records are kept aside.
TEST_F(SharedImages, ASaveThatCannotLockTheImageDoesNotGoOn) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  const std::string earlier = test::Read_File(Image());
  Open_Folders_To_All(installation);

  Balances other("otro");
  other.StartAdding(kRecords + 1, kRecords + 1, "otro", [&](Code& code) {
    other.CloseOrPrintError(code);
    code.Print("after");
  });
  const test::RunResult result = installation.Run(
      other.program,
      {.environment = test::Joined(test::Exclusive_Locks_Need_Writing("persistentes_s/saldos"),
                                   test::Own_Folders(kOtherUser, installation.Directory())),
       .user = kOtherUser});
  EXPECT_THAT(result.printed,
              ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "),
                                HasSubstr("The file could not be closed [saldos, 32]")),
                          "after"))
      << result.log;
  EXPECT_THAT(result.log, HasSubstr("Table saldos, (save) the image cannot be locked, error "));
  EXPECT_TRUE(test::Read_File(Image()) == earlier);
  const std::vector<fs::path> copies = test::Kept_Copies(installation / kFolder, "saldos");
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_THAT(test::Read_File(copies[0]), HasSubstr("otro"));
}

// What a program of another machine does, or leaves, beside the image while this one has it open,
// where the share keeps their locks apart.
struct Beside {
  std::string_view name;
  void (*change)(const fs::path& folder);
  std::string_view reason;
};

void PrintTo(const Beside& beside, std::ostream* out) { *out << beside.name; }

const Beside kBesides[] = {
    // It took this program for gone, as after a minute without a refresh, and removed its mark.
    {"ItsOwnMarkRemoved",
     [](const fs::path& folder) {
       for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
         if (entry.path().filename().string().starts_with("saldos.held-")) fs::remove(entry.path());
       }
     },
     "the mark that this program left beside the image has been removed"},
    // It holds the image too: its mark is fresh, and its lock is not seen from here.
    {"AnotherMachinesLiveMark",
     [](const fs::path& folder) {
       test::Write_File(folder / "saldos.held-00000000000000aa",
                        "KIV HOLDER 1\nhost=otra-caja\nmachine=0/0\nprocess=1\nstarted=1\n");
     },
     "process 1 on the machine otra-caja holds the image too"},
};

class SavesBesideMarks : public TwoPrograms, public testing::WithParamInterface<Beside> {};

// A save that finds that the image's locks do not reach another holder does not go on: the image
// stays as it was, the close fails with 32, and the records are kept aside.
TEST_P(SavesBesideMarks, DoNotGoOn) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  const std::string earlier = test::Read_File(Image());
  Balances first("uno");
  const auto stopped =
      StartStopped(first, [&](Code& code) { first.Add(code, kRecords + 1, kRecords + 1, "uno"); });
  ASSERT_TRUE(stopped);
  GetParam().change(installation / kFolder);
  kill(stopped->Handle().Id(), SIGCONT);
  const test::RunResult closed = stopped->Finish();
  EXPECT_THAT(closed.printed,
              ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "),
                                HasSubstr("The file could not be closed [saldos, 32]")),
                          "closed"))
      << closed.log;
  EXPECT_THAT(closed.log, HasSubstr(GetParam().reason));
  EXPECT_TRUE(test::Read_File(Image()) == earlier);
  const std::vector<fs::path> copies = test::Kept_Copies(installation / kFolder, "saldos");
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_THAT(test::Read_File(copies[0]), HasSubstr("uno"));
}

INSTANTIATE_TEST_SUITE_P(Marks, SavesBesideMarks, testing::ValuesIn(kBesides),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::builder
