// Two programs write one sequential file at once: one inserts in the middle while the other
// appends. Every record of both is there once, whatever moment the append comes at.
#include <gmock/gmock.h>

#include <set>

#include "db/support/record_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

// Starts a program that inserts into a prepared file of numbered lines while this test process
// appends to the same file through its own declaration of it. The inserter prints each step after
// its write, and those prints pace the appends. Once both are done, the file is cut into
// fixed-length lines and their numbers are counted.
constexpr int kLines = 2'000;
constexpr int kInserts = 120;
constexpr int kAppends = 40;
constexpr int kAppendedBase = 900'000;
// Original lines use 1 to 2000, inserts 500001 to 500120 and appends 900001 to 900040, so a number
// tells who wrote it.
constexpr int kInsertedBase = 500'000;

constexpr size_t kLineLength = 100;

FileHandle Declare(ProgramBuilder& program) {
  const Item number = Decimal("numero", 9);
  const FileHandle file =
      program.SequentialFile("lista", {number, Text("resto", kLineLength - number.desc.length)});
  file.Storage().terminator = '\n';
  return file;
}

TEST(SequentialTwoWriters, AnAppendDuringAnotherProgramsInsertIsKept) {
  test::Installation installation;
  std::string lines;
  for (int number = 1; number <= kLines; ++number) {
    // 9 digits, 89 blanks and the two line-end characters make exactly kLineLength.
    lines += fmt::format("{:9}{:{}}\r\n", number, "", kLineLength - 11);
  }
  test::Write_File(installation / "lista", lines);

  ProgramBuilder inserter;
  const FileHandle inserted = Declare(inserter);
  const Expr step = inserter.Variable(Int32("paso"));
  inserter.Start([&](Code& code) {
    code.Open(inserted);
    code.For(step, 1, kInserts, [&] {
      code.Read(inserted, Numbered(step * 37 % kLines + 1));
      code.Write(inserted, {step + kInsertedBase});
      code.Print(step);
    });
    code.Print("fin");
  });
  auto running = installation.Start(inserter);

  // The appends are spread over the inserts: each waits for the next of them.
  fs::current_path(installation.Directory());
  ProgramBuilder appender;
  const FileHandle appended = Declare(appender);
  const test::DeclaredFiles declared({appended});
  const test::Records records(appended);
  ASSERT_EQ(records.Open(), None);
  for (int number = 1; number <= kAppends; ++number) {
    const std::string seen = std::to_string(number);
    ASSERT_TRUE(running->WaitForPrinted(seen)) << running->Log();
    ASSERT_EQ(records.Append({fmt::format("{:9}", kAppendedBase + number)}), None);
  }
  ASSERT_EQ(records.Close(), None);
  ASSERT_TRUE(running->WaitForPrinted("fin")) << running->Log();
  ASSERT_EQ(running->Finish().exitCode, 0);

  const std::string bytes = test::Read_File("lista");
  // The loop below cuts at multiples of 100, so a partial line would shift every number after it.
  ASSERT_EQ(bytes.size() % kLineLength, 0u);
  // A multiset keeps repeats, so a record written twice shows as a count of 2.
  std::multiset<int> numbers;
  for (size_t offset = 0; offset < bytes.size(); offset += kLineLength) {
    numbers.insert(std::stoi(bytes.substr(offset, 10)));
  }
  EXPECT_EQ(numbers.size(), size_t{kLines + kInserts + kAppends});
  for (int number = 1; number <= kAppends; ++number) {
    EXPECT_EQ(numbers.count(kAppendedBase + number), 1u) << number;
  }
  for (int number = 1; number <= kInserts; ++number) {
    EXPECT_EQ(numbers.count(kInsertedBase + number), 1u) << number;
  }
}

}  // namespace
}  // namespace kiv::builder
