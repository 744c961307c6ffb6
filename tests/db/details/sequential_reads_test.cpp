// Where a read of a sequential file by mode lands, and what it answers, when its count reaches
// before the first record.
#include <gmock/gmock.h>

#include "db/support/record_files.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

// A sequential file of two-letter names, "lista".
class SequentialReads : public testing::Test {
 protected:
  ProgramBuilder program;
  const FileHandle handle = program.SequentialFile("lista", {Text("nombre", 2)});
  const test::DeclaredFiles declared{{handle}};
  const test::Records list{handle};
};

TEST_F(SequentialReads, ANumberBeforeTheFirstRecordIsABadPositionUnlessItIsRecordZeroBackwards) {
  test::Write_File("lista", "AABBCCDDEE");
  ASSERT_EQ(list.Open(), None);

  // Each read starts on record 3; a refused one leaves it there.
  const struct {
    ReadMode mode;
    int32_t count;
    RuntimeError result;
    uint32_t lands;
  } reads[] = {
      {ReadMode::Backward, 2, None, 1},
      {ReadMode::Backward, 3, EndOfFile, 3},  // record 0: no record before the first
      {ReadMode::Backward, 4, DuplicateKeyOrBadPosition, 3},
      {ReadMode::Backward, 9, DuplicateKeyOrBadPosition, 3},
      {ReadMode::Numbered, 1, None, 1},
      {ReadMode::Numbered, 0, DuplicateKeyOrBadPosition, 3},
      {ReadMode::Numbered, -2, DuplicateKeyOrBadPosition, 3},
      {ReadMode::Forward, -2, None, 1},
      {ReadMode::Forward, -3, DuplicateKeyOrBadPosition, 3},
      {ReadMode::Forward, 3, EndOfFile, 3},  // past the last record
  };
  for (const auto& read : reads) {
    ASSERT_EQ(list.Read(ReadMode::Numbered, 3), None);
    EXPECT_EQ(list.Read(read.mode, read.count), read.result)
        << "mode " << static_cast<int>(read.mode) << " count " << read.count;
    EXPECT_EQ(list.Position().number, read.lands)
        << "mode " << static_cast<int>(read.mode) << " count " << read.count;
  }
  ASSERT_EQ(list.Read(ReadMode::First), None);
  EXPECT_EQ(list.Read(ReadMode::Previous), EndOfFile);
  EXPECT_EQ(list.Position().number, 1U);
}

// Not a failed read: a walk over an empty file, or back to a place whose records another program
// has deleted, ends where it would have found them.
TEST_F(SequentialReads, FindingNoRecordWhereItLooksIsNoFailedRead) {
  test::Write_File("lista", "");
  ASSERT_EQ(list.Open(), None);
  EXPECT_EQ(list.Read(ReadMode::First), EndOfFile);
  EXPECT_EQ(list.Read(ReadMode::Last), EndOfFile);
  EXPECT_EQ(Position_At_Percent(list.file, 1, 50), RecordNotFound);

  list.Fill({"AA", "BB", "CC"});
  ASSERT_EQ(list.Read(ReadMode::Last), None);
  const RecordPosition third = list.Position();
  ASSERT_EQ(list.Delete(), None);
  EXPECT_EQ(Read_At_Position(list.file, 1, third), RecordNotFound);
}

}  // namespace
}  // namespace kiv::builder
