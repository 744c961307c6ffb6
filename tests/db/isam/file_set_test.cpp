/*
 * Tests FileSet, a handle on a pair of data and index files, together with the key order beneath
 * it and the rebuilding of a pair. Reads through an index set the handle's current record, from
 * which steps, rewrites and deletions start. A second handle on the same pair shows what is shared
 * between them and which calls an open handle blocks. Later tests look at the files themselves,
 * for commits, journals and unchanged bytes. The last ones damage the data file and check that a
 * rebuild refuses it, reports what it could read and changes nothing.
 */
#include "db/isam/file_set.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "db/isam/commit.h"
#include "db/isam/database.h"
#include "db/isam/key_order.h"
#include "platform/bytes.h"
#include "support/children.h"
#include "support/scratch.h"

namespace kiv::isam {
namespace {

using testing::ElementsAre;

// A record is its serial, a unique letter, a letter that may repeat, and another unique one.
const Definition kLetters{7, false, {{{{4, 1}}}, {{{5, 1}}, true}, {{{6, 1}}}, Index::BySerial(0)}};
const Pair kPair{"letters.dat", "letters.idx"};

// The four zero bytes leave room for the serial, which Add fills in.
std::string Record_Of(std::string_view letters) { return std::string(4, '\0').append(letters); }

// Opens a shared pair whose records cx1, ay2 and bx3 have the serials 1, 2 and 3, and leaves bx3
// current. Indexes count from 1: the first, second and third take one letter each, and the fourth
// the serial. Only the second allows duplicates, here the x of cx1 and bx3.
class LetterFile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Create_Pair(kPair, kLetters), Code::Ok);
    ASSERT_EQ(file.Open(kPair, Sharing::Shared), Code::Ok);
    for (const char* letters : {"cx1", "ay2", "bx3"})
      ASSERT_EQ(file.Add(Record_Of(letters)), Code::Ok);
  }

  static std::string Letters_Of(const FileSet& set) { return std::string(set.Record().substr(4)); }
  std::string Current() const { return Letters_Of(file); }

  static std::vector<std::string> Walk(FileSet& set, int index) {
    std::vector<std::string> records;
    // Any failure ends the walk, so a test has to compare the records found to tell the end of the
    // index from an error.
    for (Code code = set.First(index); !Failed(code); code = set.Next(index))
      records.push_back(Letters_Of(set));
    return records;
  }
  std::vector<std::string> Walk(int index) { return Walk(file, index); }

  FileSet file;
};

template <typename Number>
std::string Bytes_Of(Number number) {
  return ByteWriter().Write(number).Take();
}

TEST(KeyOrder, OrdersEachKindOfSegmentAndItsReverse) {
  // Each list stands in ascending order of its mode. For instance, -1 in sixteen bits counts as
  // 65535 when unsigned and so follows 256, and upper case mode puts a1 before A2 before b0.
  const std::vector<std::pair<SegmentMode, std::vector<std::string>>> ascending = {
      {SegmentMode::Bytes, {"AB", "a ", "\xE9 "}},
      {SegmentMode::UpperCase,
       {"a1", "A2", "b0",
        "\xF1"
        "1",
        "\xD1"
        "2"}},
      {SegmentMode::Unsigned,
       {Bytes_Of<int16_t>(255), Bytes_Of<int16_t>(256), Bytes_Of<int16_t>(-1)}},
      {SegmentMode::SignedText, {"-15", "- 5", "- 1", "  0", "  3", " 20", "100"}},
      {SegmentMode::Real,
       {Bytes_Of(-1e9), Bytes_Of(-0.5), Bytes_Of(0.0), Bytes_Of(1e-9), Bytes_Of(2.0)}},
      {SegmentMode::Real, {Bytes_Of(-2.0F), Bytes_Of(-1.0F), Bytes_Of(1.0F)}},
  };
  for (const auto& [mode, values] : ascending) {
    for (const bool descending : {false, true}) {
      const Index index{{{0, static_cast<uint16_t>(values[0].size()), mode, descending}}};
      // In a descending index the smallest value has the largest key. The list therefore begins
      // with the High bound, and it is reversed before the check.
      std::vector<std::string> keys = {
          Bounding_Key(index, "", descending ? Bound::High : Bound::Low)};
      for (const std::string& value : values) keys.push_back(Key_Of_Record(index, value, 0));
      keys.push_back(Bounding_Key(index, "", descending ? Bound::Low : Bound::High));
      if (descending) std::ranges::reverse(keys);
      EXPECT_TRUE(std::ranges::is_sorted(keys))
          << "mode " << static_cast<int>(mode) << " descending " << descending;
    }
  }
  // Negative and positive zero differ in their bits but are equal numbers, so they must give the
  // same key.
  const Index real{{{0, 8, SegmentMode::Real}}};
  EXPECT_EQ(Key_Of_Record(real, Bytes_Of(-0.0), 0), Key_Of_Record(real, Bytes_Of(0.0), 0));
}

TEST_F(LetterFile, FindsDuplicatesInTheOrderOfTheirAddition) {
  EXPECT_THAT(Walk(2), ElementsAre("cx1", "bx3", "ay2"));
  ASSERT_EQ(file.Equal(2, "x"), Code::Ok);
  EXPECT_EQ(Current(), "cx1");
  // Equal finds the first record added with x, and AtOrBefore the last. The failed search for w
  // below leaves that one current.
  ASSERT_EQ(file.AtOrBefore(2, "x"), Code::Ok);
  EXPECT_EQ(Current(), "bx3");
  EXPECT_EQ(file.Equal(2, "w"), Code::NotFound);
  EXPECT_EQ(Current(), "bx3");
}

TEST_F(LetterFile, ARefusedChangeLeavesNoEntryAndUsesNoSerial) {
  // Passes the first two indexes and clashes on the third with the 1 of cx1. The walks below show
  // that nothing of it stays in the earlier ones.
  EXPECT_EQ(file.Add(Record_Of("dz1")), Code::DuplicateKey);
  // Would change the current record, bx3, but its 2 belongs to ay2.
  EXPECT_EQ(file.Rewrite(Record_Of("ez2")), Code::DuplicateKey);
  EXPECT_THAT(Walk(1), ElementsAre("ay2", "bx3", "cx1"));
  EXPECT_THAT(Walk(2), ElementsAre("cx1", "bx3", "ay2"));
  ASSERT_EQ(file.Add(Record_Of("dz4")), Code::Ok);
  // Follows 3 directly, so the refused addition used up no serial.
  EXPECT_EQ(Load<uint32_t>(file.Record().data()), 4U);
}

TEST_F(LetterFile, StepsOnAnyIndexFromADeletedRecordAndNeverReusesItsSerial) {
  ASSERT_EQ(file.Delete(), Code::Ok);
  EXPECT_EQ(file.Reread(), Code::NotFound);
  // The deleted bx3 still marks a place in the index, and the step back from it finds ay2.
  ASSERT_EQ(file.Previous(1), Code::Ok);
  EXPECT_EQ(Current(), "ay2");

  ASSERT_EQ(file.Close(), Code::Ok);
  ASSERT_EQ(Rebuild_Pair(kPair, kLetters), Code::Ok);
  ASSERT_EQ(file.Open(kPair, Sharing::Shared), Code::Ok);
  ASSERT_EQ(file.Add(Record_Of("bx3")), Code::Ok);
  // The highest serial left in the file is 2, yet the new record gets 4. The last serial given out
  // survives both the deletion and the rebuild.
  EXPECT_EQ(file.Serial(), 4U);
}

TEST_F(LetterFile, AWalkTakesInTheChangesOfEitherHandleOnTheWayAndStopsAtTheEnd) {
  FileSet other;
  ASSERT_EQ(other.Open(kPair, Sharing::Shared), Code::Ok);
  ASSERT_EQ(file.First(1), Code::Ok);
  ASSERT_EQ(file.Next(1), Code::Ok);
  // Keeps the record's place in the first index while changing its second letter, so the walk back
  // and forth must read it anew.
  ASSERT_EQ(file.Rewrite(Record_Of("bw3")), Code::Ok);
  ASSERT_EQ(file.Previous(1), Code::Ok);
  ASSERT_EQ(file.Next(1), Code::Ok);
  EXPECT_EQ(Current(), "bw3");

  // The other handle removes cx1, the next record of this walk, and adds dw4, so the following
  // step goes straight from bw3 to dw4.
  ASSERT_EQ(other.Equal(1, "c"), Code::Ok);
  ASSERT_EQ(other.Delete(), Code::Ok);
  ASSERT_EQ(other.Add(Record_Of("dw4")), Code::Ok);
  ASSERT_EQ(file.Next(1), Code::Ok);
  EXPECT_EQ(Current(), "dw4");
  EXPECT_EQ(file.Next(1), Code::NotFound);
  // A step past the end leaves dw4 current however often it is tried. The first step back
  // therefore finds bw3 and the second ay2.
  EXPECT_EQ(file.Next(1), Code::NotFound);
  EXPECT_EQ(Current(), "dw4");
  ASSERT_EQ(file.Previous(1), Code::Ok);
  ASSERT_EQ(file.Previous(1), Code::Ok);
  EXPECT_EQ(Current(), "ay2");
  EXPECT_EQ(file.Previous(1), Code::NotFound);
}

TEST_F(LetterFile, TwoHandlesSeeEachOthersChangesAtOnce) {
  FileSet other;
  ASSERT_EQ(other.Open(kPair, Sharing::Shared), Code::Ok);
  ASSERT_EQ(other.Equal(1, "b"), Code::Ok);
  ASSERT_EQ(other.Rewrite(Record_Of("bq3")), Code::Ok);
  ASSERT_EQ(file.Reread(), Code::Ok);
  EXPECT_EQ(Current(), "bq3");

  ASSERT_EQ(other.Delete(), Code::Ok);
  // This handle still has the record in its buffer, but the record is gone from the file, and the
  // rewrite must not bring it back.
  EXPECT_EQ(file.Rewrite(Record_Of("bz3")), Code::RecordGone);
}

TEST_F(LetterFile, AnOpenPairCannotBeTakenAwayOrOpenedUnshared) {
  FileSet other;
  EXPECT_EQ(other.Open(kPair, Sharing::Unshared), Code::Busy);
  // Erasing, renaming and rebuilding need a pair that no handle has open, whether shared or not.
  EXPECT_EQ(Erase_Pair(kPair), Code::Busy);
  EXPECT_EQ(Rename_Pair(kPair, {"new.dat", "new.idx"}), Code::Busy);
  EXPECT_EQ(Rebuild_Pair(kPair, kLetters), Code::Busy);

  ASSERT_EQ(file.Close(), Code::Ok);
  ASSERT_EQ(other.Open(kPair, Sharing::Unshared), Code::Ok);
  // The refusal works both ways: an unshared handle keeps out one that would share.
  EXPECT_EQ(file.Open(kPair, Sharing::Shared), Code::Busy);
}

TEST_F(LetterFile, CommitsByItselfWhileTheCallerDoesSomethingElse) {
  const Pair copy{"copy.dat", "copy.idx"};
  // Plain copies of the files hold what has been committed. A copy made while the commit writes
  // its pages is torn, as a file whose journal was lost would be, so copies are made until one
  // holds every record in order.
  std::vector<std::string> committed;
  EXPECT_TRUE(test::Wait_Until([&] {
    fs::copy(kPair.data, copy.data, fs::copy_options::overwrite_existing);
    fs::copy(kPair.index, copy.index, fs::copy_options::overwrite_existing);
    // Lives for one attempt only, so the copy is closed again before the next attempt writes over
    // its files.
    FileSet copied;
    if (copied.Open(copy, Sharing::Shared) != Code::Ok) return false;
    committed = Walk(copied, 1);
    return committed.size() == 3;
  }));
  EXPECT_THAT(committed, ElementsAre("ay2", "bx3", "cx1"));
}

TEST_F(LetterFile, TheJournalStaysWhileAnotherHandleWritesAndGoesWithTheLast) {
  // The += adds to the file name without a separator, which gives letters.dat-journal.
  const fs::path journal = fs::path(kPair.data) += "-journal";
  FileSet other;
  ASSERT_EQ(other.Open(kPair, Sharing::Shared), Code::Ok);
  ASSERT_EQ(other.Add(Record_Of("dw4")), Code::Ok);
  ASSERT_EQ(file.Close(), Code::Ok);
  // Closing one handle must not take the journal from the other, which has just added a record.
  EXPECT_TRUE(fs::exists(journal));

  ASSERT_EQ(other.Close(), Code::Ok);
  EXPECT_FALSE(fs::exists(journal));
  ASSERT_EQ(file.Open(kPair, Sharing::Shared), Code::Ok);
  EXPECT_THAT(Walk(1), ElementsAre("ay2", "bx3", "cx1", "dw4"));
  ASSERT_EQ(file.Close(), Code::Ok);
  EXPECT_FALSE(fs::exists(journal));
}

TEST_F(LetterFile, OpeningAndReadingChangeNoByte) {
  // Writes out the records added by SetUp first. A commit that came after the bytes were taken
  // would change them without any fault of the reads.
  ASSERT_TRUE(Commit_Keyed_Files());
  const std::string before = test::Read_File(kPair.data) + test::Read_File(kPair.index);
  ASSERT_EQ(file.Open(kPair, Sharing::Shared), Code::Ok);
  EXPECT_EQ(Walk(3).size(), 3U);
  ASSERT_EQ(file.Close(), Code::Ok);
  EXPECT_EQ(test::Read_File(kPair.data) + test::Read_File(kPair.index), before);
}

// The engine keeps such a record without its trailing zeros.
TEST_F(LetterFile, ARecordThatEndsInZerosIsReadWholeAndFoundByThem) {
  // The length has to be given, because a string made from the bare literal would end at its first
  // zero.
  const std::string endsInZeros = Record_Of(std::string("e\0\0", 3));
  ASSERT_EQ(file.Add(endsInZeros), Code::Ok);
  const uint32_t serial = file.Serial();
  ASSERT_EQ(file.Close(), Code::Ok);
  ASSERT_EQ(Rebuild_Pair(kPair, kLetters), Code::Ok);
  ASSERT_EQ(file.Open(kPair, Sharing::Shared), Code::Ok);

  // The third index takes the last letter, here a zero, so the record is found only if its
  // trailing zeros count as part of it.
  ASSERT_EQ(file.Equal(3, std::string(1, '\0')), Code::Ok);
  EXPECT_EQ(file.Serial(), serial);
  EXPECT_EQ(Current(), endsInZeros.substr(4));
  const std::string rewritten("e\0f", 3);
  ASSERT_EQ(file.Rewrite(Record_Of(rewritten)), Code::Ok);
  ASSERT_EQ(file.Close(), Code::Ok);
  ASSERT_EQ(file.Open(kPair, Sharing::Shared), Code::Ok);
  ASSERT_EQ(file.BySerial(serial), Code::Ok);
  EXPECT_EQ(Current(), rewritten);
  // The middle letter is a zero byte, which sorts ahead of x and y.
  EXPECT_THAT(Walk(2), ElementsAre(rewritten, "cx1", "bx3", "ay2"));
}

TEST_F(LetterFile, ARebuildThatMeetsDuplicatesChangesNothing) {
  ASSERT_EQ(file.Close(), Code::Ok);
  Definition stricter = kLetters;
  // The second index holds x for both cx1 and bx3, so it cannot be built without duplicates.
  stricter.indexes[1].allowsDuplicates = false;
  EXPECT_EQ(Rebuild_Pair(kPair, stricter), Code::DuplicateKey);
  ASSERT_EQ(file.Open(kPair, Sharing::Shared), Code::Ok);
  EXPECT_THAT(Walk(2), ElementsAre("cx1", "bx3", "ay2"));
}

// Records gone from sound pages, as after a stale write: the file's count or its entries still
// name them, and entries derived from the rest would hide them.
TEST_F(LetterFile, ARebuildThatCannotReadEveryRecordChangesNothingAndKeepsTheFileAside) {
  ASSERT_EQ(file.Close(), Code::Ok);
  const std::string sound = test::Read_File(kPair.data);
  // The first loss leaves the counter at 3 with two records to read. The second lowers the counter
  // to 2 as well, so that only the index entries still name serial 2.
  for (const char* loss :
       {"DELETE FROM records WHERE serial = 2",
        "DELETE FROM records WHERE serial = 2; UPDATE counters SET records = 2"}) {
    test::Write_File(kPair.data, sound);
    // The database is a temporary and is closed at the end of this statement, before the file is
    // read as bytes.
    Database(kPair.data, Database::IfMissing::Fail).Execute(loss);
    const std::string damaged = test::Read_File(kPair.data);

    std::optional<Damage> damage;
    EXPECT_EQ(Rebuild_Pair(kPair, kLetters, &damage), Code::DataDamaged) << loss;
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage->readable, 2U);
    EXPECT_EQ(damage->held, 3U);
    ASSERT_FALSE(Failed(damage->copy.error));
    EXPECT_TRUE(test::Read_File(damage->copy.path) == damaged);
    // The data file stays as damaged as it was, byte for byte, and the copy put aside holds the
    // same bytes.
    EXPECT_TRUE(test::Read_File(kPair.data) == damaged);
    fs::remove(damage->copy.path);
  }
}

// Records longer than a page go on overflow pages. One of those is damaged: the record is not
// counted as one that can be read, and those after it are.
TEST(LongRecords, ARecordWhoseOverflowPageIsDamagedIsNotCountedAsReadable) {
  const test::TempDirectory folder;
  const Pair pair{folder / "largos.dat", folder / "largos.idx"};
  // Long enough that each record needs one overflow page, which the count of pages found below
  // confirms.
  constexpr uint16_t kLength = 65520;
  const Definition longRecords{kLength, false, {{{{4, 4}}}, Index::BySerial(0)}};
  ASSERT_EQ(Create_Pair(pair, longRecords), Code::Ok);
  constexpr uint32_t kRecords = 6;
  {
    FileSet file;
    ASSERT_EQ(file.Open(pair, Sharing::Shared), Code::Ok);
    for (uint32_t number = 1; number <= kRecords; ++number) {
      std::string record = std::string(4, '\0') + Bytes_Of(number);
      // Filling with a letter keeps the record long when stored, where trailing zeros would be
      // dropped.
      record.resize(kLength, 'n');
      ASSERT_EQ(file.Add(record), Code::Ok);
    }
    ASSERT_EQ(file.Close(), Code::Ok);
  }
  std::vector<int64_t> overflows;
  {
    Database database(pair.data, Database::IfMissing::Fail);
    // Sorting by path lists the overflow pages in the order of their records, so the third entry
    // belongs to the third record.
    Query query = database.Prepare(
        "SELECT pageno FROM dbstat WHERE name = 'records' AND pagetype = 'overflow' ORDER BY path");
    while (query.Step()) overflows.push_back(query.Integer(0));
  }
  ASSERT_EQ(overflows.size(), kRecords);
  std::string bytes = test::Read_File(pair.data);
  // Pages count from 1 and are 65536 bytes long, so page 5 would start at 4 * 65536. Byte 100 lies
  // within the record's filling, past the link at the head of the page, and the flipped bit turns
  // an n into N.
  bytes[(overflows[2] - 1) * 65536 + 100] ^= 0x20;
  test::Write_File(pair.data, bytes);

  std::optional<Damage> damage;
  EXPECT_EQ(Rebuild_Pair(pair, longRecords, &damage), Code::DataDamaged);
  ASSERT_TRUE(damage);
  // Records 4 to 6 lie behind the damaged one and are still counted, which makes 5 of 6.
  EXPECT_EQ(damage->readable, kRecords - 1);
  EXPECT_EQ(damage->held, kRecords);
  EXPECT_FALSE(damage->entriesMadeAnew);
  EXPECT_TRUE(test::Read_File(pair.data) == bytes);
}

}  // namespace
}  // namespace kiv::isam
