// A group's new order over a sequential file passes through the journal a piece at a time, so a
// file of hundreds of megabytes reorders in as little memory as one of a few does.
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "db/support/record_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

constexpr size_t kRecordLength = 4'000;
constexpr size_t kNumberWidth = 10;  // nine digits and the sign
constexpr uint32_t kFewRecords = 500;
constexpr uint32_t kManyRecords = 80'000;  // 320 MB
// What the larger file may take beyond the smaller one's peak.
constexpr uint64_t kAllowedGrowth = 48 << 20;

// The highest resident size of the process so far, in bytes.
uint64_t Peak_Of(pid_t process) {
  std::ifstream status(fmt::format("/proc/{}/status", process));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) << 10;
  }
  return 0;
}

class SequentialGroupOrder : public testing::Test {
 protected:
  struct Peaks {
    uint64_t built = 0;    // with the group built
    uint64_t ordered = 0;  // once the group has put its members last
  };

  void SetUp() override { fs::current_path(installation.Directory()); }

  // "lista", of records numbered from 1 and filled out to `length` bytes.
  static void Write_Numbered(uint32_t records, size_t length, char filler) {
    std::ofstream file("lista", std::ios::binary | std::ios::trunc);
    std::string record;
    for (uint32_t number = 1; number <= records; ++number) {
      record = fmt::format("{:{}}", number, kNumberWidth);
      record.resize(length, filler);
      file << record;
    }
  }

  // Puts the records of "lista" whose number is a multiple of `every` after the others through a
  // group; the peaks of the program's memory.
  Peaks Order_Multiples(size_t length, int every) {
    fs::remove("ordena");
    fs::remove("sigue");
    ProgramBuilder program;
    const Item number = Decimal("numero", 9);
    const FileHandle file =
        program.SequentialFile("lista", {number, Text("resto", length - number.desc.length)});
    const ViewHandle chosen = program.SelectionGroup("elegidos", file, file["numero"] % every == 0);
    const auto waitFor = [](Code& code, const char* name) {
      code.While(Builtin(Fn::ExisteArchivo, {name}) == 0, [&] { code.Pause(Number("0.01")); });
    };
    program.Start([&](Code& code) {
      code.Open(file);
      code.Activate(chosen);
      code.Print("activo");
      waitFor(code, "ordena");
      code.Deactivate(chosen);
      code.Print("ordenado");
      waitFor(code, "sigue");
    });
    // Under the address sanitizer, what is freed is held back a while, which is no memory of
    // the program's.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const auto running = installation.Start(
        program, {.environment = {fmt::format("ASAN_OPTIONS={}{}quarantine_size_mb=1",
                                              sanitizer ? sanitizer : "", sanitizer ? ":" : "")}});
    // The group's work file of a few hundred thousand members is slow to build under a sanitizer.
    bool active = false;
    for (int wait = 0; wait < 3 && !active; ++wait) active = running->WaitForPrinted("activo");
    EXPECT_TRUE(active) << running->Log();
    Peaks peaks{.built = Peak_Of(running->Handle().Id())};
    test::Write_File("ordena", "");
    EXPECT_TRUE(running->WaitForPrinted("ordenado")) << running->Log();
    peaks.ordered = Peak_Of(running->Handle().Id());
    test::Write_File("sigue", "");
    const test::RunResult result = running->Finish();
    EXPECT_EQ(result.exitCode, 0) << result.log;
    return peaks;
  }

  // That "lista" holds `records` records of `length` bytes, numbered as `expected` gives for each
  // place from 1.
  static void Expect_Order(uint32_t records, size_t length,
                           const std::function<uint32_t(uint32_t)>& expected) {
    std::ifstream reordered("lista", std::ios::binary);
    std::string record(length, '\0');
    uint32_t place = 0;
    while (reordered.read(record.data(), static_cast<std::streamsize>(length))) {
      ++place;
      if (std::stoul(record.substr(0, kNumberWidth)) != expected(place)) {
        ADD_FAILURE() << "record " << place << " of " << records << ": " << record.substr(0, 12);
        break;
      }
    }
    EXPECT_EQ(place, records);
  }

  // Moves the even records after the odd ones; the peak of the program's memory.
  uint64_t Reorder(uint32_t records) {
    Write_Numbered(records, kRecordLength, 'x');
    const uint64_t peak = Order_Multiples(kRecordLength, 2).ordered;
    const uint32_t odd = (records + 1) / 2;
    Expect_Order(records, kRecordLength, [odd](uint32_t place) {
      return place <= odd ? 2 * place - 1 : 2 * (place - odd);
    });
    return peak;
  }

  test::Installation installation;
};

TEST_F(SequentialGroupOrder, ALargeFileReordersInTheMemoryThatASmallOneTakes) {
  const uint64_t few = Reorder(kFewRecords);
  const uint64_t many = Reorder(kManyRecords);
  ASSERT_GT(few, 0U);
  EXPECT_LT(many, few + kAllowedGrowth) << "peaks of " << few << " and " << many << " bytes";
}

// With small records the file's bytes weigh little beside its count of records: the new order
// keeps nothing of each record in memory while it is written, not even its number.
TEST_F(SequentialGroupOrder, TheOrderOfManySmallRecordsTakesAFewBytesForEach) {
  constexpr size_t kSmallLength = 100;
  constexpr uint32_t kSmallRecords = 300'000;
  // Its number in the new order and in the group, and its new number, with room for a sanitizer.
  constexpr uint64_t kBytesPerRecord = 24;
  Write_Numbered(kSmallRecords, kSmallLength, 'x');
  const Peaks peaks = Order_Multiples(kSmallLength, 2);
  EXPECT_LT(peaks.ordered, peaks.built + kSmallRecords * kBytesPerRecord)
      << "peaks of " << peaks.built << " and " << peaks.ordered << " bytes";
  Expect_Order(kSmallRecords, kSmallLength, [](uint32_t place) {
    return place <= kSmallRecords / 2 ? 2 * place - 1 : 2 * (place - kSmallRecords / 2);
  });
}

// What the new order keeps of the file while it is written does not grow with the file at all: a
// file of millions of small records, few of them members, reorders in the memory that one of a
// few thousand takes.
class SequentialGroupOrderOfSmallRecords : public SequentialGroupOrder {
 protected:
  static constexpr size_t kLength = 12;
  static constexpr uint32_t kEvery = 1'000;  // the members are the multiples of this

  // How much higher the program's peak is once the group has put its members last than it was
  // with the group built.
  uint64_t Growth(uint32_t records) {
    Write_Numbered(records, kLength, '.');
    const Peaks peaks = Order_Multiples(kLength, int{kEvery});
    // The others in their order, then the members in theirs.
    const uint32_t others = records - records / kEvery;
    Expect_Order(records, kLength, [others](uint32_t place) {
      return place <= others ? place + (place - 1) / (kEvery - 1) : (place - others) * kEvery;
    });
    return peaks.ordered > peaks.built ? peaks.ordered - peaks.built : 0;
  }
};

TEST_F(SequentialGroupOrderOfSmallRecords, MillionsOfRecordsTakeNoMoreThanThousands) {
  // What the journal and the reads hold at once, some megabytes, whatever the file's size.
  constexpr uint64_t kAllowedGrowth = 6 << 20;
  const uint64_t few = Growth(20'000);
  const uint64_t many = Growth(1'500'000);
  EXPECT_LT(many, few + kAllowedGrowth) << "growths of " << few << " and " << many << " bytes";
}

}  // namespace
}  // namespace kiv::builder
