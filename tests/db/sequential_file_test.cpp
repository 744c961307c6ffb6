/*
 * Drives a sequential file through the runtime's calls and compares the bytes left on disk. The
 * fixture declares a file of two-byte records, so AABBCC is three records that can be told apart
 * by eye. Tests put the content down, open the file over it, move and write through the records
 * helper, and then read the file back by plain file access. The last test declares its own file,
 * whose records end in a terminator.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "db/support/record_files.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using test::Read_File;
using test::Write_File;

class SequentialFile : public testing::Test {
 protected:
  // The content must be on disk before the open. A failed ASSERT_EQ leaves just this helper, so
  // the calling test still runs on.
  void OpenWith(std::string_view content) {
    Write_File("lista", content);
    ASSERT_EQ(list.Open(), None);
  }

  ProgramBuilder program;
  FileHandle handle = program.SequentialFile("lista", {Text("nombre", 2)});
  test::DeclaredFiles declared{{handle}};
  test::Records list{handle};
};

// On a missing file kOpenMustExist wins over kOpenCreate. On an existing one kOpenWrite is refused
// and AA survives, unless kOpenUpdate keeps the content or kOpenReplace empties it; replacing
// needs a file that is there.
TEST_F(SequentialFile, OpensAsItsFlagsSay) {
  const struct {
    OpenFlags flags;
    bool exists;
    RuntimeError result;
    std::string contentAfter;
  } cases[] = {
      {kOpenRead, false, StorageUnavailable, ""},
      {kOpenRead | kOpenMustExist | kOpenCreate, false, FileNotFound, ""},
      {kOpenRead | kOpenCreate, false, None, ""},
      {kOpenWrite, false, None, ""},
      {kOpenWrite, true, FileExists, "AA"},
      {kOpenWrite | kOpenCreate, true, FileExists, "AA"},
      {kOpenWrite | kOpenUpdate | kOpenCreate, true, None, "AA"},
      {kOpenWrite | kOpenReplace, true, None, ""},
      {kOpenWrite | kOpenReplace, false, FileNotFound, ""},
  };
  for (const auto& open : cases) {
    fs::remove("lista");
    if (open.exists) Write_File("lista", "AA");
    EXPECT_EQ(Open_File(list.file, open.flags), open.result) << open.flags;
    EXPECT_EQ(Close_File(list.file), None);
    EXPECT_EQ(Read_File("lista"), open.contentAfter) << open.flags;
  }
}

// Thirteen bytes make seven records, the last just G. Each step starts where the one before it
// landed: from 7, back 4 is 3; back 3 more would be 0 and back 9 would be -6, so both stay on 3.
// Forward 5 would be 8 and stays too, yet asking for number 8 outright makes it current although
// the read fails.
TEST_F(SequentialFile, ReadsByModeAndNeverMakesANumberBelowOneCurrent) {
  OpenWith("AABBCCDDEEFFG");
  const struct {
    ReadMode mode;
    int32_t count;
    RuntimeError result;
    uint32_t lands;
  } steps[] = {
      {ReadMode::Previous, 0, EndOfFile, 1}, {ReadMode::Last, 0, None, 7},
      {ReadMode::Next, 0, EndOfFile, 7},     {ReadMode::Backward, 4, None, 3},
      {ReadMode::Backward, 3, EndOfFile, 3}, {ReadMode::Backward, 9, DuplicateKeyOrBadPosition, 3},
      {ReadMode::Forward, 5, EndOfFile, 3},  {ReadMode::Numbered, 0, DuplicateKeyOrBadPosition, 3},
      {ReadMode::Numbered, 5, None, 5},      {ReadMode::Numbered, 8, ReadWriteFailed, 8},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(list.Read(step.mode, step.count), step.result);
    EXPECT_EQ(list.Position().number, step.lands) << "mode " << static_cast<int>(step.mode);
  }
  ASSERT_EQ(Position_At_Percent(list.file, 1, 50), None);
  EXPECT_EQ(list.Field(), "CC");
  ASSERT_EQ(Position_At_Percent(list.file, 1, 0), None);
  EXPECT_EQ(list.Field(), "AA");
}

TEST_F(SequentialFile, InsertsAndDeletesInPlace) {
  OpenWith("AABBCC");
  list.MoveTo("BB");
  ASSERT_EQ(list.Write({"b1"}, kWriteAfterCurrent), None);
  // Both plain writes go in ahead of b1, and x2 lands behind x1, so a run of inserts keeps its
  // order.
  ASSERT_EQ(list.Write({"x1"}), None);
  ASSERT_EQ(list.Write({"x2"}), None);
  EXPECT_EQ(Read_File("lista"), "AABBx1x2b1CC");

  list.MoveTo("CC");
  ASSERT_EQ(list.Delete(), None);
  EXPECT_EQ(list.Field(), "b1");
  EXPECT_EQ(Read_File("lista"), "AABBx1x2b1");
}

TEST_F(SequentialFile, ShiftsATailOfSeveralMegabytes) {
  std::string tail;
  // These are 312,500 different numbers of eight digits, so a block that is dropped, repeated or
  // misplaced by the shift shows in the comparison.
  for (int number = 0; tail.size() < 2'500'000; ++number) tail += fmt::format("{:08}", number);
  OpenWith(tail);
  ASSERT_EQ(list.Write({"AA"}), None);
  EXPECT_TRUE(Read_File("lista") == "AA" + tail);
  list.MoveTo("AA");
  ASSERT_EQ(list.Delete(), None);
  EXPECT_TRUE(Read_File("lista") == tail);
}

TEST_F(SequentialFile, KeepsWhatAnotherProgramAppends) {
  OpenWith("AABB");
  std::ofstream("lista", std::ios::app) << "CC";
  ASSERT_EQ(list.Read(ReadMode::Numbered, 3), None);
  EXPECT_EQ(list.Field(), "CC");
  ASSERT_EQ(list.Append({"DD"}), None);
  // EE arrives after this program's last write, so the delete has to shift the tail as it now is
  // on disk, or EE would be lost.
  std::ofstream("lista", std::ios::app) << "EE";
  list.MoveTo("AA");
  ASSERT_EQ(list.Delete(), None);
  ASSERT_EQ(list.Close(), None);
  EXPECT_EQ(Read_File("lista"), "BBCCDDEE");
}

TEST_F(SequentialFile, WholeFileOperations) {
  OpenWith("AA");
  EXPECT_EQ(Create_File(list.file), FileExists);
  EXPECT_EQ(Delete_File(list.file), EraseFailed);
  ASSERT_EQ(Empty_File(list.file), None);
  list.Fill({"BB"});
  ASSERT_EQ(list.Close(), None);

  Write_File("taken", "theirs");
  EXPECT_EQ(Rename_File(list.file, "taken"), RenameFailed);
  ASSERT_EQ(Rename_File(list.file, "nueva"), None);
  EXPECT_EQ(Read_File("nueva"), "BB");
  // The rename moved the file on disk, but the declaration still says lista, which is no longer
  // there.
  EXPECT_EQ(Delete_File(list.file), FileNotFound);
}

TEST(SequentialText, EndsItsRecordsWithTheTerminator) {
  ProgramBuilder program;
  const FileHandle handle = program.SequentialFile("texto", {Text("linea", 6)});
  handle.Storage().terminator = '\n';
  const test::DeclaredFiles declared({handle});
  const test::Records lines(handle);
  ASSERT_EQ(lines.Open(), None);
  lines.Fill({"abcdef"});
  std::ofstream("texto", std::ios::app) << "end\n";
  ASSERT_EQ(lines.Read(ReadMode::Numbered, 2), None);
  EXPECT_EQ(lines.Field(), "end");
  // The terminator takes the last two bytes of the six: abcdef is stored as abcd, CR, LF.
  EXPECT_EQ(Read_File("texto"), "abcd\r\nend\n");
}

}  // namespace
}  // namespace kiv::builder
