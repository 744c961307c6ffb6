// What the next open does with the journal that a killed insert or delete left beside a
// sequential file. The kill harness (tests/faults/kills) kills real programs; these are the states
// that it meets, made by hand.
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "faults/sequential/list_file.h"
#include "platform/bytes.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

uint32_t Crc_Of(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// A journal as the layout in docs/sequential-files.md gives it; without `guarded` bytes, as the
// run-time wrote it before it guarded them.
std::string Journal(uint64_t offset, std::string_view tail, uint64_t sizeBefore,
                    std::optional<std::string_view> guarded = {}) {
  ByteWriter journal;
  journal.Bytes(guarded ? "KIVTAIL2" : "KIVTAIL1").U64(offset).U64(tail.size()).U64(sizeBefore);
  if (guarded) journal.U64(guarded->size()).U32(Crc_Of(*guarded));
  journal.Bytes(tail);
  return journal.U32(Crc_Of(journal.View())).Take();
}

// A journal of the third layout, which the run-time wrote before, of the change that makes
// `before` hold `tail` from `offset` on: it guards up to 64 KiB on either side of the offset, those
// after it by blocks of 512 bytes.
std::string Guarded_Journal(uint64_t offset, std::string_view tail, std::string_view before) {
  constexpr uint64_t kGuard = 64 << 10;
  constexpr uint64_t kBlock = 512;
  const uint64_t guarded = std::min(offset, kGuard);
  const uint64_t guardedAfter = std::min(before.size() - offset, kGuard);
  ByteWriter journal;
  journal.Bytes("KIVTAIL3").U64(offset).U64(tail.size()).U64(before.size());
  journal.U64(guarded).U32(Crc_Of(before.substr(offset - guarded, guarded))).U64(guardedAfter);
  for (uint64_t start = offset, end = 0; start < offset + guardedAfter; start = end) {
    end = std::min((start / kBlock + 1) * kBlock, offset + guardedAfter);
    journal.U32(Crc_Of(before.substr(start, end - start)));
  }
  journal.Bytes(tail);
  return journal.U32(Crc_Of(journal.View())).Take();
}

// A journal of the layout that the run-time writes now, of the change that makes `before` hold
// `tail` from `offset` on and keeps what it held from `keptFrom` on: it holds what the file held
// from the offset to there, then the tail.
std::string Whole_Journal(uint64_t offset, std::string_view tail, std::string_view before,
                          uint64_t keptFrom) {
  const uint64_t guarded = std::min<uint64_t>(offset, 64 << 10);
  ByteWriter journal;
  journal.Bytes("KIVTAIL4").U64(offset).U64(tail.size()).U64(before.size());
  journal.U64(guarded).U32(Crc_Of(before.substr(offset - guarded, guarded))).U64(keptFrom);
  journal.Bytes(before.substr(offset, keptFrom - offset)).Bytes(tail);
  return journal.U32(Crc_Of(journal.View())).Take();
}

// The same, marked to be put back, as a change that failed leaves it: its CRC-32 stays that of the
// journal as it was written.
std::string Put_Back_Journal(uint64_t offset, std::string_view tail, std::string_view before,
                             uint64_t keptFrom) {
  std::string journal = Whole_Journal(offset, tail, before, keptFrom);
  return journal.replace(0, 8, "KIVBACK4");
}

TEST(SequentialJournal, AJournalOfAChangeAtTheStartIsToldFromAnotherFileOfItsSize) {
  // The delete of the first record of 256, whose first block of 512 bytes a kill may leave
  // shifted while the second is not yet.
  std::string after;
  for (int record = 1; record < 256; ++record) after += fmt::format("{:04}", record);
  const std::string before = "BBBB" + after;
  const struct {
    std::string_view why;
    std::string file;
    std::string after;
  } cases[] = {
      {"killed before the shift", before, after},
      {"killed with its first block shifted", after.substr(0, 512) + before.substr(512), after},
      {"killed after the shift", after, after},
      {"another file of that size", "XXXX" + after, "XXXX" + after},
      {"another file of that size that begins as it did",
       before.substr(0, 512) + "XXXX" + before.substr(516),
       before.substr(0, 512) + "XXXX" + before.substr(516)},
  };
  const ListFile lista;
  for (const std::string& journal :
       {Guarded_Journal(0, after, before), Whole_Journal(0, after, before, 4)}) {
    for (const auto& state : cases) {
      lista.ExpectOpenedAs(state.file, journal, state.after,
                           fmt::format("{} {}", state.why, journal.substr(0, 8)));
    }
  }
}

// A change that failed, and was being put back when its program was killed, or could not be: the
// next open puts the file back from any state that the change or its putting back passes through.
TEST(SequentialJournal, TheNextOpenPutsBackAChangeThatFailed) {
  // The insert of NNNN before CCCC in AAAABBBBCCCCDDDD.
  const std::string before = "AAAABBBBCCCCDDDD";
  const std::string journal = Put_Back_Journal(8, "NNNNCCCCDDDD", before, 8);
  std::string altered = journal;
  altered[60] = 'X';
  const struct {
    std::string_view why;
    std::string file;
    std::string journal;
    std::string after;
  } cases[] = {
      {"failed before the move", before, journal, before},
      {"failed once it had made room", before + "\0\0\0\0", journal, before},
      {"failed in the middle of the move", "AAAABBBBNNNNCCCC\0\0\0\0", journal, before},
      {"failed after the move", "AAAABBBBNNNNCCCCDDDD", journal, before},
      {"a journal whose check fails", "AAAABBBBNNNNCCCCDDDD", altered, "AAAABBBBNNNNCCCCDDDD"},
      {"the journal of another file of that name", "XXXXBBBBCCCCDDDD", journal, "XXXXBBBBCCCCDDDD"},
  };
  const ListFile lista;
  for (const auto& state : cases)
    lista.ExpectOpenedAs(state.file, state.journal, state.after, state.why);
}

TEST(SequentialJournal, TheNextOpenFinishesAWholeJournalAndDropsAnyOther) {
  // The delete of BBBB from AAAABBBBCCCC.
  const std::string whole = Journal(4, "CCCC", 12);
  const std::string guarded = Journal(4, "CCCC", 12, "AAAA");
  std::string altered = whole;
  altered[34] = 'X';
  const struct {
    std::string_view why;
    std::string file;
    std::string journal;
    std::string after;
  } cases[] = {
      {"killed before the shift", "AAAABBBBCCCC", whole, "AAAACCCC"},
      {"killed in the middle of the shift", "AAAACCCCCCCC", whole, "AAAACCCC"},
      {"killed after the shift", "AAAACCCC", whole, "AAAACCCC"},
      {"killed while the journal was written", "AAAABBBBCCCC", whole.substr(0, whole.size() - 1),
       "AAAABBBBCCCC"},
      {"a journal whose check fails", "AAAABBBBCCCC", altered, "AAAABBBBCCCC"},
      {"the journal of another file of that name", "AAAA", whole, "AAAA"},
      {"a guarded journal, killed in the middle of the shift", "AAAACCCCCCCC", guarded, "AAAACCCC"},
      {"a guarded journal beside another file of that size", "XXXXBBBBCCCC", guarded,
       "XXXXBBBBCCCC"},
  };
  const ListFile lista;
  for (const auto& state : cases)
    lista.ExpectOpenedAs(state.file, state.journal, state.after, state.why);
}

TEST(SequentialJournal, AWriteFinishesAJournalLeftWhileTheFileWasOpen) {
  const ListFile lista;
  const test::Records& list = lista.list;
  const struct {
    std::function<RuntimeError()> write;
    std::string after;
  } cases[] = {
      {[&] { return list.Write({"DDDD"}); }, "DDDDAAAACCCC"},
      {[&] { return list.Append({"DDDD"}); }, "AAAACCCCDDDD"},
      {[&] { return list.Delete(); }, "CCCC"},
  };
  for (const auto& write : cases) {
    test::Write_File("lista", "AAAABBBBCCCC");
    ASSERT_EQ(list.Open(), None);
    // Another program was killed in the middle of deleting BBBB.
    test::Write_File("lista", "AAAACCCCCCCC");
    test::Write_File("lista-journal", Journal(4, "CCCC", 12));
    ASSERT_EQ(write.write(), None);
    ASSERT_EQ(list.Close(), None);
    EXPECT_EQ(test::Read_File("lista"), write.after);
    EXPECT_FALSE(fs::exists("lista-journal"));
  }
}

TEST(SequentialJournal, AnErasedFileTakesItsJournalWithIt) {
  const ListFile lista;
  const test::Records& list = lista.list;
  test::Write_File("lista", "AAAACCCCCCCC");
  test::Write_File("lista-journal", Journal(0, "CCCC", 12));
  ASSERT_EQ(Delete_File(list.file), None);
  EXPECT_FALSE(fs::exists("lista-journal"));
  ASSERT_EQ(Create_File(list.file), None);
  EXPECT_EQ(lista.RecordsOnOpening(), 0U);
}

TEST(SequentialJournal, AFileThatCannotBeEmptiedKeepsItsJournal) {
  const ListFile lista;
  const test::Records& list = lista.list;
  test::Write_File("lista", "AAAABBBBCCCC");
  ASSERT_EQ(list.Open(), None);
  // Another program was killed in the middle of deleting BBBB.
  test::Write_File("lista", "AAAACCCCCCCC");
  test::Write_File("lista-journal", Journal(4, "CCCC", 12));
  {
    // No file can be opened: every descriptor that the limit allows is taken.
    const int free = dup(0);
    ASSERT_GE(free, 0);
    close(free);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit lowered{.rlim_cur = static_cast<rlim_t>(free), .rlim_max = limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_NE(Empty_File(list.file), None);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  ASSERT_EQ(list.Close(), None);
  EXPECT_EQ(lista.RecordsOnOpening(), 2U);
  EXPECT_EQ(test::Read_File("lista"), "AAAACCCC");
}

}  // namespace
}  // namespace kiv::builder
