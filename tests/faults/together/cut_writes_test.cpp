// A file system may write fewer bytes than it was asked to, ending anywhere inside a block, as a
// FUSE file system may; the writer then writes the rest. A program stopped in between, by a kill
// or a machine that goes down, leaves a block of which a part holds what the change writes and
// the rest what it held. The next program that opens the file finishes the change.
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

constexpr size_t kLineLength = 100;

FileHandle Declare(ProgramBuilder& program) {
  const FileHandle file =
      program.SequentialFile("lista", {Decimal("numero", 9), Text("texto", kLineLength - 10)});
  file.Storage().terminator = '\n';
  return file;
}

std::string Line(int number) {
  return fmt::format("{:10}{:{}}\r\n", number, "linea", kLineLength - 12);
}

TEST(CutWrites, ADeleteCutInsideABlockIsFinishedByTheNextOpen) {
  test::Installation installation;
  fs::current_path(installation.Directory());
  std::string lines;
  for (int number = 1; number <= 200; ++number) lines += Line(number);
  test::Write_File("lista", lines);

  ProgramBuilder deleter;
  const FileHandle file = Declare(deleter);
  deleter.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, Numbered(73));
    code.Delete(file);
    code.Print("borrado");
  });
  const test::RunResult killed =
      installation.Run(deleter, {.environment = test::Joined(test::Short_Writes("/lista"),
                                                             test::Killed_After_Write("/lista"))});
  ASSERT_NE(killed.exitCode, 0) << killed.log;
  ASSERT_TRUE(fs::exists("lista-journal"));

  ProgramBuilder reader;
  const FileHandle read = Declare(reader);
  reader.Start([&](Code& code) {
    code.Open(read);
    code.Close(read);
  });
  const test::RunResult opened = installation.Run(reader);
  ASSERT_EQ(opened.exitCode, 0) << opened.log;
  EXPECT_THAT(opened.log, testing::HasSubstr("was cut short has been finished"));
  std::string expected = lines;
  expected.erase(72 * kLineLength, kLineLength);
  const std::string after = test::Read_File("lista");
  EXPECT_EQ(after.size(), expected.size());
  const auto differ = std::ranges::mismatch(after, expected);
  EXPECT_TRUE(after == expected) << "from byte " << differ.in1 - after.begin() << ": "
                                 << after.substr(differ.in1 - after.begin(), 300);
  EXPECT_FALSE(fs::exists("lista-journal"));
}

// A delete that failed, in its sync or as it cut the file, is put back, and a kill in the middle of
// that, inside a block, leaves the block with what the file held up to a point and what the delete
// wrote from there on; in the block where the delete cut the file, with nothing past its new end.
// The next open puts the file back whole. A delete killed inside the block where it is to cut the
// file is finished whole.
TEST(CutWrites, ACutPuttingBackOrEndIsSettledByTheNextOpen) {
  const struct {
    const char* what;
    int deleted;
    std::vector<std::string> failure;  // of the delete, which is then put back; none: killed in it
  } cases[] = {
      {"put back inside the file", 73, test::Sync_Failing_Once("/lista")},
      {"put back where the delete cut the file", 191, test::Sync_Failing_Once("/lista")},
      {"put back where the delete could not cut the file", 191, test::Failing_Truncates("/lista")},
      {"finished where the delete cuts the file", 191, {}},
  };
  for (const auto& cut : cases) {
    SCOPED_TRACE(cut.what);
    test::Installation installation;
    fs::current_path(installation.Directory());
    std::string lines;
    for (int number = 1; number <= 200; ++number) lines += Line(number);
    test::Write_File("lista", lines);

    ProgramBuilder deleter;
    const FileHandle file = Declare(deleter);
    deleter.Start([&](Code& code) {
      code.Open(file);
      code.Read(file, Numbered(cut.deleted));
      code.Delete(file);
      code.Print("borrado");
    });
    const bool putBack = !cut.failure.empty();
    const std::vector<std::string> disk =
        putBack ? test::Joined(test::Joined(test::Short_Writes("/lista"), cut.failure),
                               test::Killed_After_Write_Past_Failure("/lista"))
                : test::Joined(test::Short_Writes("/lista"), test::Killed_After_Write("/lista"));
    const test::RunResult killed = installation.Run(deleter, {.environment = disk});
    ASSERT_NE(killed.exitCode, 0) << killed.log;
    ASSERT_TRUE(fs::exists("lista-journal"));

    ProgramBuilder reader;
    const FileHandle read = Declare(reader);
    reader.Start([&](Code& code) {
      code.Open(read);
      code.Close(read);
    });
    const test::RunResult opened = installation.Run(reader);
    ASSERT_EQ(opened.exitCode, 0) << opened.log;
    EXPECT_THAT(opened.log, testing::HasSubstr(putBack ? "that failed has been put back"
                                                       : "was cut short has been finished"));
    std::string expected = lines;
    if (!putBack) expected.erase((cut.deleted - 1) * kLineLength, kLineLength);
    const std::string after = test::Read_File("lista");
    const auto differ = std::ranges::mismatch(after, expected);
    EXPECT_TRUE(after == expected)
        << after.size() << " bytes, from byte " << differ.in1 - after.begin() << ": "
        << after.substr(differ.in1 - after.begin(), 300);
    EXPECT_FALSE(fs::exists("lista-journal"));
  }
}

// Where the removal of a finished delete's journal cannot be synced, a power cut may bring the
// journal back. A record added since, where the delete had cut the file, shows that the file was
// written since: the journal is dropped, and the record stays.
TEST(CutWrites, AJournalThatComesBackOverARecordAddedSinceIsDropped) {
  test::Installation installation;
  fs::current_path(installation.Directory());
  std::string lines;
  for (int number = 1; number <= 199; ++number) lines += Line(number);
  test::Write_File("lista", lines);

  ProgramBuilder deleter;
  const FileHandle file = Declare(deleter);
  deleter.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, Numbered(73));
    code.Delete(file);
    code.Close(file);
  });
  const test::RunResult deleted = installation.Run(
      deleter, {.environment = test::Joined(test::Unsynced_Removals("lista-journal"),
                                            test::Sync_Failing_Once_After("/lista"))});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.log;
  EXPECT_THAT(deleted.log, testing::HasSubstr("a power cut may bring it back"));

  // A record added at the end since, where the delete cut the file, inside the block of its end.
  std::string written = test::Read_File("lista") + Line(500);
  ASSERT_EQ(written.size(), lines.size());
  test::Write_File("lista", written);

  // The power goes: the disk still holds the journal, whose removal did not reach it.
  ASSERT_TRUE(fs::exists("lista-journal.unsynced"));
  fs::rename("lista-journal.unsynced", "lista-journal");
  ProgramBuilder reader;
  const FileHandle read = Declare(reader);
  reader.Start([&](Code& code) {
    code.Open(read);
    code.Close(read);
  });
  const test::RunResult opened = installation.Run(reader);
  ASSERT_EQ(opened.exitCode, 0) << opened.log;
  EXPECT_THAT(opened.log, testing::HasSubstr("belongs to another file"));
  const std::string after = test::Read_File("lista");
  EXPECT_TRUE(after == written) << after.size() << " bytes, ending "
                                << after.substr(after.size() - kLineLength);
  EXPECT_FALSE(fs::exists("lista-journal"));
}

}  // namespace
}  // namespace kiv::builder
