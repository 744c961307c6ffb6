// Memory files through the file layer: orders, numbers and images.
#include <fmt/core.h>
#include <gmock/gmock.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <numeric>
#include <random>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "db/support/storage_contract.h"
#include "qz/base/crc32.h"
#include "qz/base/log_hooks.h"
#include "qz/base/message_box.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using test::DeclaredFiles;
using test::Records;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class MemoryFile : public testing::Test {
 protected:
  MemoryFile() { Install_Memory_Files(); }
  // A test's hooks reach its own locals.
  ~MemoryFile() override {
    // The identity is set through a free function and not held in the fixture, so a range or node
    // word left here would shape the next test's numbers and ids.
    Set_Node_Identity({}, 0, 0);
    Log_Hooks().addMessageLine = nullptr;
  }

  Records Open(const FileHandle& file) {
    declared.emplace(std::vector{file});
    EXPECT_EQ(Records(file).Open(), None);
    return file;
  }

  static FileMem& Table(const Records& records) {
    return *Memory_Table_Of(*Get_File(records.file));
  }

  ProgramBuilder program;
  std::optional<DeclaredFiles> declared;
};

TEST_F(MemoryFile, BehavesAsEveryKindMust) {
  const FileHandle file = program.MemoryFile("m", {Text("a", 2)}, Key("a"));
  declared.emplace(std::vector{file});
  test::Expect_Common_Behaviour(file, 1, true);
}

TEST_F(MemoryFile, AddsMovesRewritesAndDeletes) {
  const Records records = Open(program.MemoryFile("m", {Text("a", 2)}, Key("a")));
  EXPECT_EQ(records.Read(ReadMode::First), RecordNotFound);
  records.Fill({"BB", "CC", "AA"});
  EXPECT_EQ(records.Append({"BB"}), DuplicateKeyOrBadPosition);
  EXPECT_THAT(records.All(), ElementsAre("AA", "BB", "CC"));
  EXPECT_EQ(records.Read(ReadMode::Next), EndOfFile);
  EXPECT_EQ(Current_Or_Count(records.file, records.view, true), 3u);

  // The walk ended on CC, so two steps back reach AA. Number 4 lies past the three records, and
  // the failed read leaves AA in the buffer.
  EXPECT_EQ(records.Read(ReadMode::Forward, -2), None);
  EXPECT_EQ(records.Read(ReadMode::Numbered, 4), EndOfFile);
  EXPECT_EQ(records.Field(), "AA");
  // PositionOnly moves to CC without filling the buffer, so the field shows AA before and after
  // the delete.
  EXPECT_EQ(records.Read(ReadMode::Last, 0, LockMode::PositionOnly), None);
  EXPECT_EQ(records.Field(), "AA");
  EXPECT_EQ(records.Delete(), None);
  EXPECT_EQ(records.Field(), "AA");

  // A rewrite is not checked, and goes behind its equals.
  const RecordPosition position = records.Position();
  EXPECT_EQ(records.Rewrite({"BB"}), None);
  // Going to 100 percent lands on the position held before the rewrite: the record keeps its
  // position although it now stands last in the key order.
  EXPECT_EQ(Position_At_Percent(records.file, records.view, 100), None);
  EXPECT_EQ(records.Position(), position);

  records.Set({"ZZ"});
  EXPECT_EQ(records.Find("ZZ"), EndOfFile);
  EXPECT_EQ(records.Field(), "ZZ");
}

TEST_F(MemoryFile, OrdersAndSearchesByTheTypesOfTheSegments) {
  const Records records = Open(program.MemoryFile(
      "m", {Text("name", 2), Decimal("n", 1), Int16("i")}, Key("n"), Key(Descending("n")),
      Key("i").Duplicates(), Key("name", Descending("n"))));
  using namespace std::string_literals;
  // The suffix s keeps the zero byte in the literal. The low byte comes first, so 00 01 is 256,
  // and a lone FF, filled up with a zero byte, is 255.
  records.Append({"a", " 3", "\x00\x01"s});
  records.Append({"ab", "-5", "\xFF\xFF"});
  records.Append({"a", "-1", "\xFF"});
  records.Append({"b", " 7", "\xFF"});

  const auto walk = [&](int key) {
    std::string order;
    for (ReadMode mode = ReadMode::First; !Failed(records.Find("", mode, key));
         mode = ReadMode::Next)
      order += records.Field(2);
    return order;
  };
  EXPECT_EQ(walk(1), "-5-1 3 7");
  EXPECT_EQ(walk(2), " 7 3-1-5");
  EXPECT_EQ(walk(3), "-1 7 3-5");  // unsigned: 255, 255, 256, 65535
  EXPECT_EQ(walk(4), " 3-1-5 7");

  const auto found = [&](std::string_view value, ReadMode mode, int key) {
    return Failed(records.Find(value, mode, key)) ? "none" : records.Field(2);
  };
  // An empty number sorts below -5 and does not count as zero, which would have found 3. In the
  // descending key it lies behind the last record, so at most finds -5 again.
  EXPECT_EQ(found("", ReadMode::KeyAtLeast, 1), "-5");
  EXPECT_EQ(found("", ReadMode::KeyAtMost, 2), "-5");
  EXPECT_EQ(found("-2", ReadMode::KeyAtLeast, 1), "-1");
  EXPECT_EQ(found("-6", ReadMode::KeyAtMost, 1), "none");
  // Two bytes fill the name segment, so only the records named a match: 3 is their first and -1
  // their last, as n descends.
  EXPECT_EQ(found("a\0"s, ReadMode::KeyAtLeast, 4), " 3");
  EXPECT_EQ(found("a\0"s, ReadMode::KeyAtMost, 4), "-1");
  // One byte is only a prefix and covers ab as well, so at most lands on -5, while an equal search
  // finds nothing.
  EXPECT_EQ(found("a", ReadMode::KeyAtMost, 4), "-5");
  EXPECT_EQ(found("a", ReadMode::KeyEqual, 4), "none");
}

TEST_F(MemoryFile, WithoutKeysAWriteFillsTheLowestGapAndAnAppendGoesLast) {
  const Records records = Open(program.MemoryFile("m", {Text("a", 1)}));
  records.Fill({"a", "b", "c", "d"});
  // The third slot is freed before the first, so the lowest gap is not the one freed first. The
  // final order shows x where a was and y where c was.
  for (const char* gone : {"c", "a"}) {
    records.MoveTo(gone);
    records.Delete();
  }
  records.Append({"x"});
  EXPECT_THAT(records.All(), ElementsAre("b", "d", "x"));
  records.Write({"y"});
  EXPECT_THAT(records.All(), ElementsAre("x", "b", "y", "d"));
}

// Enough records for chunks of every size, huge pages too. Each record ends in its own code, so
// that bytes that spill into a neighbour show.
TEST_F(MemoryFile, ManyRecordsKeepTheirOwnBytesThroughDeletesAndReuse) {
  const Records records =
      Open(program.MemoryFile("m", {Text("code", 6), Text("rest", 200)}, Key("code")));
  constexpr int kCount = 30'000;
  std::map<std::string, std::string> model;
  const auto add = [&](int number, char fill) {
    const std::string code = fmt::format("{:06}", number);
    const std::string rest = std::string(194, fill) + code;
    ASSERT_EQ(records.Append({code, rest}), None);
    model[code] = rest;
  };
  std::vector<int> numbers(kCount);
  std::iota(numbers.begin(), numbers.end(), 0);
  std::ranges::shuffle(numbers, std::mt19937());
  for (const int number : numbers) add(number, static_cast<char>('a' + number % 26));

  // The freed slots go to new records, and some records change in place.
  for (int number = 0; number < kCount; number += 3) {
    ASSERT_EQ(records.Find(fmt::format("{:06}", number)), None);
    ASSERT_EQ(records.Delete(), None);
    model.erase(fmt::format("{:06}", number));
  }
  for (int number = kCount; number < kCount + kCount / 6; ++number) add(number, 'N');
  // Starting at 1 in steps of 30 avoids the multiples of 3 deleted above, so each of these 1,000
  // records is still there.
  for (int number = 1; number < kCount; number += 30) {
    const std::string code = fmt::format("{:06}", number);
    ASSERT_EQ(records.Find(code), None);
    model[code] = std::string(200, 'R');
    ASSERT_EQ(records.Rewrite({code, model[code]}), None);
  }

  ASSERT_EQ(Table(records).RecordCount(), model.size());
  // Numbers start at 1. Codes are padded to six digits, so the map's text order is also the key
  // order.
  int32_t ordinal = 0;
  for (const auto& [code, rest] : model) {
    ASSERT_EQ(records.Read(ReadMode::Numbered, ++ordinal), None);
    ASSERT_EQ(records.Field(1), code);
    ASSERT_EQ(records.Field(2), rest);
  }
  EXPECT_EQ(records.Find(fmt::format("{:06}", 3)), EndOfFile);
  ASSERT_EQ(records.Find(fmt::format("{:06}", kCount + 1)), None);
  EXPECT_EQ(records.Field(2), model[fmt::format("{:06}", kCount + 1)]);
}

TEST_F(MemoryFile, AutoNumbersGoRoundTheServedRangeAndThenAsk) {
  Set_Node_Identity({10, 13}, 0, 0);
  std::string question;
  const MessagePresenter former = Set_Message_Presenter([&](const MessageBox& box) {
    question = box.text;
    return BoxAnswer::No;
  });
  const Records records = Open(program.MemoryFile("m", {Byte("n")}, Key(AutoNumber("n"))));
  // The served numbers are 11 to 13; the lower bound 10 is not given out. With 12 written
  // outright, the two blanks get 11 and 13.
  records.Fill({"\x0C", "", ""});
  EXPECT_THAT(records.All(), ElementsAre("\x0B", "\x0C", "\x0D"));
  records.MoveTo("\x0B");
  records.Delete();
  records.Fill({""});
  EXPECT_EQ(records.Field(), "\x0B");
  EXPECT_EQ(question, "");
  // Now 11, 12 and 13 are taken, so the presenter is asked. It answers No, and the number stays
  // blank.
  records.Fill({""});
  EXPECT_EQ(records.Field(), "");
  EXPECT_THAT(question, HasSubstr("T=(m) LV=10 UV=13 . There are not available codes."));
  // The presenter writes to a local of this test, so it must be replaced before that local goes.
  Set_Message_Presenter(former);
}

TEST_F(MemoryFile, AListenerMayCloseTheFileOrMoveOn) {
  const Records records = Open(program.MemoryFile("m", {Text("a", 1)}, Key("a")));
  records.Fill({"a", "b"});
  const RecordListening listening =
      Listen_To_Record_Changes(ListenerRank::Grids, [&](const RecordChange& change) {
        // This moves the position to a in the middle of deleting b; the delete must still take b.
        if (change.operation == RecordChangeOp::Deleting) records.Read(ReadMode::First);
        if (change.operation == RecordChangeOp::Rewritten) records.Close();
      });
  EXPECT_EQ(records.Delete(), None);
  EXPECT_THAT(records.All(), ElementsAre("a"));

  const ItemDesc& field = Get_View(records.file, 1)->def.fields[0];
  records.Fill({"c", "d"});
  // The listener closes the file at the first Rewritten, while the mark is still at work. The mark
  // must still return None, and the next read meets a closed file.
  EXPECT_EQ(Memory_Table_Mark(records.file, 1, {field, field, "1", "2", 2}), None);
  EXPECT_EQ(records.Read(ReadMode::First), InvalidFileAccess);
}

// Works on a persistent file, which saves its records to an image on close and loads them on open.
// Image and Loaded use these two steps to let tests compare or alter the raw bytes.
class PersistentFile : public MemoryFile {
 protected:
  static constexpr uint16_t kNodeWord = 'A' | 'B' << 8;
  // Four 32-bit words and 8 zero bytes make 24. An entry has two words, a 64-bit id and 12 zero
  // bytes, together 28, before the record's own 2 bytes.
  static constexpr size_t kHeaderSize = 24;
  static constexpr size_t kEntryHeadSize = 28;
  static constexpr size_t kEntrySize = kEntryHeadSize + 2;
  static constexpr const char* kImage = "persistentes_s/m";

  FileHandle Declare() {
    Set_Node_Identity({}, kNodeWord, 0);
    const FileHandle file = program.MemoryFile("m", {Text("a", 2)});
    file.Storage().attributes |= StorageDef::kPersistent;
    return file;
  }

  std::string Image() {
    records.Close();
    return test::Read_File(kImage);
  }

  test::Texts Loaded(std::string_view image) {
    // The close must come first, since it would otherwise save over the image written here.
    records.Close();
    test::Write_File(kImage, image);
    records.Open();
    return records.All();
  }

  const Records records = Open(Declare());
};

TEST_F(PersistentFile, KeepsNumbersAndIdsInTheStatedFormat) {
  records.Fill({"xx", "aa", "aa"});
  records.MoveTo("xx");
  records.Delete();
  const uint32_t checksum = Table(records).TableChecksum();

  // The second aa has the same checksum and so takes id + 1. Numbers 2 and 3 stay as they were
  // although the first record is gone.
  const RecordId id = Make_Record_Id(kNodeWord, Crc32_Text("aa"));
  ByteWriter expected;
  expected.U32(101).U32(2).U32(2).U32(kNodeWord).Zeros(8);
  expected.U32(101).U32(2).U64(id).Zeros(12).Bytes("aa");
  expected.U32(101).U32(3).U64(id + 1).Zeros(12).Bytes("aa");
  EXPECT_EQ(Image(), expected.View());
  EXPECT_THAT(Loaded(expected.View()), ElementsAre("aa", "aa"));
  EXPECT_EQ(Table(records).TableChecksum(), checksum);
}

// The record that takes a freed slot is a new one, with its own id, even with the same bytes.
TEST_F(PersistentFile, ARecordInAFreedSlotGetsItsOwnId) {
  records.Fill({"aa", "bb"});
  records.MoveTo("aa");
  records.Delete();
  // The delete gives up the id too, so the new aa can take this same id and not the next one up.
  EXPECT_EQ(Table(records).RecordById(Make_Record_Id(kNodeWord, Crc32_Text("aa"))), nullptr);
  records.Fill({"aa"});
  const MemRecord* added = Table(records).RecordById(Make_Record_Id(kNodeWord, Crc32_Text("aa")));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->slot, 0u);
  EXPECT_EQ(added->Bytes(), "aa");
}

TEST_F(PersistentFile, ADamagedImageIsTrimmed) {
  records.Fill({"a", "b", "c", "d", "e", "f", "g"});
  const std::string image = Image();
  EXPECT_THAT(Loaded(image.substr(0, kHeaderSize - 1)), IsEmpty());
  // These 113 bytes hold two whole entries and a third that is one byte short, which is dropped.
  EXPECT_THAT(Loaded(image.substr(0, kHeaderSize + 3 * kEntrySize - 1)), ElementsAre("a", "b"));
  EXPECT_THAT(Loaded(std::string(image).replace(8, 1, "\x03")), IsEmpty());
  // A wrong first byte in the second entry ends the load there; the whole entries behind it do not
  // appear.
  EXPECT_THAT(Loaded(std::string(image).replace(kHeaderSize + kEntrySize, 1, "!")),
              ElementsAre("a"));
  // The copy repeats a's number and id, and neither it nor the first a survives the load.
  const std::string twice = image.substr(kHeaderSize, kEntrySize);
  EXPECT_THAT(Loaded(image.substr(0, kHeaderSize + 2 * kEntrySize) + twice), ElementsAre("b"));

  test::Texts reports;
  Log_Hooks().addMessageLine = [&](std::string_view text, uint16_t) { reports.emplace_back(text); };
  std::string altered = image;
  // The second byte of six records changes, so their ids no longer match their bytes. The first
  // five are reported and dropped, while the sixth, f?, loads without a report.
  for (size_t entry = 0; entry < 6; ++entry)
    altered[kHeaderSize + entry * kEntrySize + kEntryHeadSize + 1] = '?';
  EXPECT_THAT(Loaded(altered), ElementsAre("f?", "g"));
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_THAT(reports[0], HasSubstr("Table m, (load) difference found, AB idx=1xx"));
  EXPECT_EQ(Loaded(altered.replace(12, 2, 2, '\0')).size(), 7u);  // no node word, no check
}

TEST_F(PersistentFile, EraseKeepsTheImageUntilARecordIsAdded) {
  records.Fill({"a"});
  // An erase alone leaves the image as it was, even across a close. The next record added replaces
  // it, whereas Empty_File clears it at once or by the next close.
  Delete_File(records.file);
  EXPECT_THAT(Loaded(Image()), ElementsAre("a"));
  Delete_File(records.file);
  records.Fill({"b"});
  EXPECT_THAT(Loaded(Image()), ElementsAre("b"));
  Empty_File(records.file);
  EXPECT_THAT(Loaded(Image()), IsEmpty());
}

TEST_F(PersistentFile, ASaveThatFailsOrIsKilledLeavesTheEarlierImage) {
  records.Fill({"a"});
  const std::string earlier = Image();
  // Runs in the child process of EXPECT_EXIT, so the signal setting and the limit end with it. 200
  // records need 24 + 200 * 30 = 6024 bytes, above the limit of 4000, so the save cannot finish.
  const auto saveOnFullDisk = [&](sighandler_t whenFull) {
    records.Open();
    records.Fill(test::Texts(200, "b"));
    std::signal(SIGXFSZ, whenFull);
    const rlimit limit{4000, 4000};
    setrlimit(RLIMIT_FSIZE, &limit);
    records.Close();
    _exit(0);
  };
  // The first child is killed when the limit is hit. In the second the signal is ignored, so the
  // write fails with an error that the save must log and outlive.
  EXPECT_EXIT(saveOnFullDisk([](int) { raise(SIGKILL); }), testing::KilledBySignal(SIGKILL), "");
  EXPECT_EXIT(saveOnFullDisk(SIG_IGN), testing::ExitedWithCode(0), "");
  EXPECT_EQ(test::Read_File(kImage), earlier);
  EXPECT_THAT(test::Read_File("qz.log"), HasSubstr("Table m, (save) failed"));
}

}  // namespace
}  // namespace kiv::builder
