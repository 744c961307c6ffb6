// A persistent memory file whose image on disk is damaged: what can be read is loaded, the log
// says what was not, and the image as it was found is kept where no later close reaches it.
#include <gmock/gmock.h>

#include <functional>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "faults/balances.h"
#include "platform/bytes.h"
#include "support/damaged_files/damaged_files.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr int kRecords = 500;
constexpr size_t kHeaderSize = 24;
constexpr size_t kEntryHeadSize = 28;
constexpr size_t kCountOffset = 4;
constexpr size_t kLengthOffset = 8;
constexpr size_t kIdOffset = 8;
constexpr const char* kFolder = "persistentes_s";
constexpr const char* kLogged = "Table saldos, (load) image persistentes_s\\saldos is damaged";

// Two programs over one persistent file: one fills it, the other counts what it finds.
struct Programs : BalancesProgram {
  using BalancesProgram::BalancesProgram;

  Expr counted = program.Variable(Int32("contados"));
};

struct Damage {
  std::string_view name;
  std::function<void(std::string& image, size_t entrySize)> apply;
  std::string_view loaded;  // "" for a sound image
  std::string_view read;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

size_t Entry(size_t index, size_t entrySize) { return kHeaderSize + index * entrySize; }

void Put_U32(std::string& image, size_t offset, uint32_t value) {
  ByteWriter bytes;
  bytes.U32(value);
  image.replace(offset, sizeof value, bytes.View());
}

const Damage kDamages[] = {
    {"Sound", [](std::string&, size_t) {}, "500", ""},
    {"CutInTheMiddleOfAnEntry",
     [](std::string& image, size_t size) { image.resize(Entry(440, size) + size / 2); }, "440",
     "440 of 500 records read"},
    {"ZeroedEntryMark", [](std::string& image, size_t size) { Put_U32(image, Entry(1, size), 0); },
     "1", "1 of 500 records read"},
    {"CountOfAllOnes", [](std::string& image, size_t) { Put_U32(image, kCountOffset, UINT32_MAX); },
     "500", "500 of 4294967295 records read"},
    {"CountOfZero", [](std::string& image, size_t) { Put_U32(image, kCountOffset, 0); }, "0",
     "(entries follow the last that its header counts): 0 of 0 records read"},
    {"IdWrittenTwice",
     [](std::string& image, size_t size) {
       image.replace(Entry(7, size) + kIdOffset, sizeof(uint64_t),
                     image.substr(Entry(0, size) + kIdOffset, sizeof(uint64_t)));
     },
     "498", "498 of 500 records read"},
    {"OtherRecordLength", [](std::string& image, size_t) { Put_U32(image, kLengthOffset, 7); }, "0",
     "0 of 500 records read"},
};

class Images : public testing::Test {
 protected:
  Images() {
    filling.program.Start([&](Code& code) {
      code.Open(filling.file);
      code.For(filling.counted, 1, kRecords, [&] {
        code.Write(filling.file,
                   {filling.counted, filling.counted * 3, Join({"titular ", filling.counted})});
      });
      code.Close(filling.file);
    });
    counting.program.Start([&](Code& code) {
      code.Open(counting.file);
      code.ForEachRecord(counting.file, [&] { code.Increment(counting.counted); });
      code.Print(counting.counted);
      code.Close(counting.file);
    });
  }

  // The copies that loading kept aside, by name.
  std::vector<fs::path> KeptCopies() const {
    return test::Kept_Copies(installation / kFolder, "saldos");
  }

  test::Installation installation;
  Programs filling{"llenar"};
  Programs counting{"contar"};
};

class DamagedImage : public Images, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedImage, LoadsWhatItCanSaysSoAndKeepsTheImage) {
  const Damage& damage = GetParam();
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  const fs::path image = installation / kFolder / "saldos";
  std::string damaged = test::Read_File(image);
  const size_t entrySize = kEntryHeadSize + ByteReader(damaged).Seek(kLengthOffset).U32();
  ASSERT_EQ(damaged.size(), kHeaderSize + kRecords * entrySize);
  damage.apply(damaged, entrySize);
  test::Write_File(image, damaged);

  const test::RunResult first = installation.Run(counting.program);
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_THAT(first.printed, ElementsAre(damage.loaded));
  if (damage.read.empty()) {
    EXPECT_THAT(first.log, Not(HasSubstr(kLogged)));
    EXPECT_THAT(KeptCopies(), IsEmpty());
    return;
  }
  // Tracing is off, and the line is written all the same.
  EXPECT_THAT(first.log, HasSubstr(kLogged));
  EXPECT_THAT(first.log, HasSubstr(damage.read));
  EXPECT_THAT(first.log, HasSubstr("kept as persistentes_s\\saldos.damaged-"));
  const std::vector<fs::path> copies = KeptCopies();
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_TRUE(test::Read_File(copies[0]) == damaged);

  // The first close wrote what was read; the copy outlives it and the next open and close.
  EXPECT_NE(test::Read_File(image), damaged);
  const test::RunResult second = installation.Run(counting.program);
  EXPECT_THAT(second.printed, ElementsAre(damage.loaded));
  EXPECT_THAT(second.log, Not(HasSubstr(kLogged)));
  EXPECT_THAT(KeptCopies(), ElementsAre(copies[0]));
  EXPECT_TRUE(test::Read_File(copies[0]) == damaged);
}

// An image that is there but cannot be read, as after an I/O error: the open goes on with an
// empty file, and no close replaces the image with it.
TEST_F(Images, AnUnreadableImageIsLeftAsItIs) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  const fs::path image = installation / kFolder / "saldos";
  const std::string written = test::Read_File(image);

  const test::RunResult unread =
      installation.Run(counting.program, {.environment = test::Unreadable_File(image)});
  EXPECT_EQ(unread.exitCode, 0) << unread.log;
  EXPECT_THAT(unread.printed, ElementsAre("0"));
  EXPECT_THAT(unread.log, HasSubstr("Table saldos, (load) image persistentes_s\\saldos cannot be "
                                    "read (error 1117): the file starts empty"));
  EXPECT_THAT(unread.log, HasSubstr("Table saldos, (save) the image is left as the open found "
                                    "it; the 0 records of this open are not saved"));
  EXPECT_TRUE(test::Read_File(image) == written);
  EXPECT_THAT(KeptCopies(), IsEmpty());

  const test::RunResult readable = installation.Run(counting.program);
  EXPECT_THAT(readable.printed, ElementsAre("500"));
  EXPECT_THAT(readable.log, Not(HasSubstr("Table saldos, (load)")));
}

// The copy cannot be made, as on a full disk: then the image is all that holds the records that
// did not load, and no close replaces it.
TEST_F(Images, ADamagedImageThatCannotBeKeptAsideIsLeftAsItIs) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  const fs::path image = installation / kFolder / "saldos";
  std::string damaged = test::Read_File(image);
  const size_t entrySize = kEntryHeadSize + ByteReader(damaged).Seek(kLengthOffset).U32();
  damaged.resize(Entry(440, entrySize) + entrySize / 2);
  test::Write_File(image, damaged);

  const test::RunResult full =
      installation.Run(counting.program, {.environment = test::Uncreatable_Files(".damaged-")});
  EXPECT_EQ(full.exitCode, 0) << full.log;
  EXPECT_THAT(full.printed, ElementsAre("440"));
  EXPECT_THAT(full.log, HasSubstr("440 of 500 records read; it could not be kept aside, error "
                                  "112, so no close replaces it"));
  EXPECT_THAT(full.log, HasSubstr("Table saldos, (save) the image is left as the open found it; "
                                  "the 440 records of this open are not saved"));
  EXPECT_TRUE(test::Read_File(image) == damaged);
  EXPECT_THAT(KeptCopies(), IsEmpty());

  // With room on the disk again, the copy is made.
  const test::RunResult roomy = installation.Run(counting.program);
  EXPECT_THAT(roomy.printed, ElementsAre("440"));
  const std::vector<fs::path> copies = KeptCopies();
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_TRUE(test::Read_File(copies[0]) == damaged);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedImage, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::builder
