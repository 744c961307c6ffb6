// Damage that the page sums must see however it comes: a data file cut inside a page, a header that
// no longer says that the file carries sums, and pages that a version without sums wrote.
#include <gmock/gmock.h>

#include <sqlite3.h>
#include <zlib.h>

#include <fmt/format.h>

#include <functional>

#include "builder/file_statements.h"
#include "faults/walks/damage.h"
#include "support/damaged_files/damaged_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Filled in this order, the file's last page holds entries of the second key.
constexpr int kRecords = 19000;
constexpr int kReservedAt = 20;

constexpr char kIndexLeafPage = 10;  // the first byte of such a page

enum class Layout { Fixed, Variable };

// Two keys, so that a walk by either meets the pages of its own entries.
FileHandle Declare(ProgramBuilder& program, Layout layout) {
  ViewSpec view{{Int32("numero"), Int32("otro"), Text("nota", 400)}};
  if (layout == Layout::Variable) view.firstVariableField = "nota";
  return program.File(StorageKind::Keyed, "cuentas", {view}, {Key("numero"), Key("otro")});
}

void Fill(test::Installation& installation, Layout layout) {
  ProgramBuilder filler;
  const FileHandle file = Declare(filler, layout);
  const Expr number = filler.Variable(Int32("numero"));
  filler.Start([&](Code& code) {
    code.Open(file);
    code.For(number, 1, kRecords, [&] {
      code.Write(file, {number, kRecords + 1 - number, "nota de la cuenta"});
    });
    code.Print("lleno");
  });
  ASSERT_THAT(installation.Run(filler).printed, Contains("lleno"));
}

// The total of the records' numbers, read in one of four ways.
enum class Reading { WalkByKey1, WalkByKey2, EachByKey1, EachByKey2 };

test::RunResult Read_All(test::Installation& installation, Layout layout, Reading reading) {
  ProgramBuilder program;
  const FileHandle file = Declare(program, layout);
  const Expr step = program.Variable(Int32("paso"));
  const Expr total = program.Variable(Int32("total"));
  const bool byKey1 = reading == Reading::WalkByKey1 || reading == Reading::EachByKey1;
  const KeyHandle key = file.Key(byKey1 ? 1 : 2);
  program.Start([&](Code& code) {
    code.Open(file);
    if (reading == Reading::WalkByKey1 || reading == Reading::WalkByKey2) {
      code.Read(file, key.By(LookupMode::First));
      code.Set(total, file["numero"]);
      code.For(step, 2, kRecords, [&] {
        code.Read(file, key.By(LookupMode::Next));
        code.Set(total, total + file["numero"]);
      });
    } else {
      code.For(step, 1, kRecords, [&] {
        code.Read(file, key.Equal({step}));
        code.Set(total, total + file["numero"]);
      });
    }
    code.Print(total);
  });
  return installation.Run(program);
}

// The copies of the data file that rebuilds kept aside.
std::vector<fs::path> Kept_Copies(const test::Installation& installation) {
  return test::Kept_Copies(installation.Directory(), "cuentas.dat");
}

constexpr char kDamagedLine[] = "Keyed file cuentas, (rebuild) cuentas.dat is damaged: ";

class CutFiles : public testing::TestWithParam<Layout> {};

// The file lost the end of its last page, as a copy cut short or a disk that lost the last write
// of a growing file would leave it. SQLite reads what is missing as zeros. The page holds entries
// only, and every record reads whole: the first reader that meets it has the entries made anew, in
// a fresh file, and the cut file is kept aside as it was found.
TEST_P(CutFiles, AFileCutInsideItsLastPageIsDamageForEveryReader) {
  test::Installation installation;
  Fill(installation, GetParam());
  const fs::path data = installation / "cuentas.dat";
  const std::string whole = test::Read_File(data);
  const size_t lastPage = whole.size() - Page_Size_Of(whole);
  ASSERT_EQ(whole[lastPage], kIndexLeafPage);
  fs::resize_file(data, whole.size() - 30000);
  const std::string cut = test::Read_File(data);

  // The operator's check, before any reader, tells of the cut page.
  ProgramBuilder checker;
  Declare(checker, GetParam());
  const test::RunResult checkedFirst =
      installation.Run(checker, {.arguments = {"QZCTCHK=cuentas"}});
  EXPECT_THAT(checkedFirst.log, HasSubstr("QXC: "));
  EXPECT_TRUE(test::Read_File(data) == cut);

  const std::string total = std::to_string(int64_t{kRecords} * (kRecords + 1) / 2);
  for (const Reading reading :
       {Reading::WalkByKey2, Reading::WalkByKey1, Reading::EachByKey1, Reading::EachByKey2}) {
    const test::RunResult read = Read_All(installation, GetParam(), reading);
    EXPECT_EQ(read.exitCode, 0) << read.log;
    EXPECT_THAT(read.printed, ElementsAre(total)) << static_cast<int>(reading);
    if (reading == Reading::WalkByKey2) {
      EXPECT_THAT(read.log, HasSubstr(std::string(kDamagedLine) + "all its 19000 records can be "
                                                                  "read, but "));
    } else {
      EXPECT_THAT(read.log, Not(HasSubstr(kDamagedLine)));
    }
  }
  ASSERT_EQ(Kept_Copies(installation).size(), 1U);
  EXPECT_TRUE(test::Read_File(Kept_Copies(installation)[0]) == cut);
  EXPECT_EQ(fs::file_size(data) % Page_Size_Of(cut), 0U);

  ProgramBuilder checked;
  Declare(checked, GetParam());
  const test::RunResult check = installation.Run(checked, {.arguments = {"QZCTCHK=cuentas"}});
  EXPECT_THAT(check.log, HasSubstr("CHK: cuentas, validando"));
  EXPECT_THAT(check.log, Not(HasSubstr("QXC: ")));
}

// RECONSTRUIR sees the cut page as the readers do.
TEST_P(CutFiles, ARebuildOfAFileCutInsideItsLastPageKeepsItAside) {
  test::Installation installation;
  Fill(installation, GetParam());
  const fs::path data = installation / "cuentas.dat";
  fs::resize_file(data, fs::file_size(data) - 30000);
  const std::string cut = test::Read_File(data);

  ProgramBuilder rebuilder;
  const FileHandle file = Declare(rebuilder, GetParam());
  rebuilder.Start([&](Code& code) {
    code.Open(file);
    Rebuild_Files(code, {file});
    code.Print("reconstruido");
  });
  const test::RunResult rebuilt = installation.Run(rebuilder);
  EXPECT_THAT(rebuilt.log, HasSubstr(kDamagedLine));
  ASSERT_EQ(Kept_Copies(installation).size(), 1U);
  EXPECT_TRUE(test::Read_File(Kept_Copies(installation)[0]) == cut);

  const test::RunResult read = Read_All(installation, GetParam(), Reading::WalkByKey2);
  EXPECT_THAT(read.printed, ElementsAre(std::to_string(int64_t{kRecords} * (kRecords + 1) / 2)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, CutFiles, testing::Values(Layout::Fixed, Layout::Variable),
                         [](const testing::TestParamInfo<Layout>& info) {
                           return info.param == Layout::Fixed ? "Fixed" : "Variable";
                         });

// Changes one letter of one record's note in the middle of a page of records, which nothing but
// the page's sum can see.
void Change_A_Note(const fs::path& file) {
  std::string bytes = test::Read_File(file);
  const size_t page = Page_Size_Of(bytes);
  const size_t note = bytes.find("nota de la cuenta", 6 * page + page / 2);
  ASSERT_LT(note, 7 * page);
  bytes[note] = 'm';
  test::Write_File(file, bytes);
}

// Whether a file carries sums is its header's byte 20, which the system writes as 8, or 0 for a
// file made before them. Any other value, or 0 over pages that carry sums, is damage to the header,
// and must not switch the checks off for the rest of the file.
TEST(PageSums, AHeaderThatNoLongerSaysSumsDoesNotTurnTheChecksOff) {
  for (const int reserved : {9, 7, 0}) {
    SCOPED_TRACE(reserved);
    test::Installation installation;
    Fill(installation, Layout::Fixed);
    const fs::path data = installation / "cuentas.dat";
    std::string bytes = test::Read_File(data);
    ASSERT_EQ(bytes[kReservedAt], 8);
    bytes[kReservedAt] = static_cast<char>(reserved);
    test::Write_File(data, bytes);
    Change_A_Note(data);
    const std::string damaged = test::Read_File(data);

    ProgramBuilder counter;
    const FileHandle file = Declare(counter, Layout::Fixed);
    const Expr count = counter.Variable(Int32("cuenta"));
    counter.Start([&](Code& code) {
      code.Open(file);
      code.ForEachRecord(file, [&] {
        code.If(file["nota"] == "nota de la cuenta", [&] { code.Increment(count); });
      });
      code.Print(count);
    });
    const test::RunResult walked = installation.Run(counter);
    EXPECT_NE(walked.exitCode, 0);
    EXPECT_THAT(walked.printed, IsEmpty());
    EXPECT_THAT(walked.loggedErrors, Contains(HasSubstr("cuentas, ")));
    EXPECT_THAT(walked.log, HasSubstr("cuentas.dat is damaged: "));
    ASSERT_EQ(Kept_Copies(installation).size(), 1U);
    EXPECT_TRUE(test::Read_File(Kept_Copies(installation)[0]) == damaged);

    // Nor is anything written to it, with sums or without.
    ProgramBuilder adder;
    const FileHandle added = Declare(adder, Layout::Fixed);
    adder.Start([&](Code& code) {
      code.Open(added);
      code.Write(added, {kRecords + 1, 0, "nueva"});
      code.Close(added);
      code.Print("escrito");
    });
    const test::RunResult add = installation.Run(adder);
    EXPECT_NE(add.exitCode, 0);
    EXPECT_THAT(add.printed, IsEmpty());
    EXPECT_TRUE(test::Read_File(data) == damaged);
  }
}

// A blob as SQL writes it.
std::string Literal(std::string_view bytes) {
  std::string literal = "X'";
  for (const char byte : bytes) literal += fmt::format("{:02X}", static_cast<uint8_t>(byte));
  return literal + "'";
}

// A record as the engine stores it: its hidden bytes, its view, its two numbers and its note,
// without trailing zeros.
std::string Record(uint32_t serial, uint32_t number, uint32_t other, std::string_view note) {
  std::string bytes(16, '\0');
  for (int at = 0; at < 4; ++at) {
    bytes[2 + at] = static_cast<char>(serial >> 8 * at);
    bytes[8 + at] = static_cast<char>(number >> 8 * at);
    bytes[12 + at] = static_cast<char>(other >> 8 * at);
  }
  bytes[6] = 1;
  return bytes.append(note);
}

// An entry's key of a positive number: big-endian.
std::string Key_Of(uint32_t number) {
  std::string bytes(4, '\0');
  for (int at = 0; at < 4; ++at) bytes[3 - at] = static_cast<char>(number >> 8 * at);
  return bytes;
}

// Writes to the file as a version without sums does, through SQLite alone, which keeps the room for
// the sums but not the sums: it changes one record's note, and adds records with their entries and
// counts, so that the file grows by some pages.
void Write_Without_Sums(const fs::path& data, uint32_t added) {
  std::string sql = "BEGIN;";
  sql += fmt::format("UPDATE records SET bytes = {} WHERE serial = 10;",
                     Literal(Record(10, 10, kRecords + 1 - 10, "cambiada de cuenta")));
  for (uint32_t serial = kRecords + 1; serial <= kRecords + added; ++serial) {
    sql += fmt::format("INSERT INTO records VALUES({}, {});", serial,
                       Literal(Record(serial, serial, serial, "nota de la cuenta")));
    for (const int index : {1, 2})
      sql += fmt::format("INSERT INTO entries VALUES({}, {}, {});", index, Literal(Key_Of(serial)),
                         serial);
  }
  sql += fmt::format(
      "UPDATE counters SET records = records + {0}, last_serial = last_serial + {0};"
      "COMMIT",
      added);
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open_v2(data.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message != nullptr ? message : "");
  sqlite3_free(message);
  sqlite3_close(database);
}

constexpr uint32_t kAddedWithoutSums = 20000;
constexpr char kWrittenWithoutSums[] =
    "Keyed file cuentas, (rebuild) cuentas.dat was written by a version without page sums: ";

// Reads every record by the second key, totals their numbers, and reads the changed note.
test::RunResult Read_Back(test::Installation& installation) {
  ProgramBuilder program;
  const FileHandle file = Declare(program, Layout::Fixed);
  const Expr total = program.Variable(Int32("total"));
  const ViewHandle byOther = program.KeyGroup("por_otro", file.Key(2));
  program.Start([&](Code& code) {
    code.Open(file);
    code.ForEachRecord(byOther, [&] { code.Set(total, total + byOther["numero"]); });
    code.Print(total);
    code.Read(file, file.Key().Equal({10}));
    code.Print(file["nota"]);
    code.Read(file, file.Key(2).Equal({kRecords + kAddedWithoutSums}));
    code.Print(file["numero"]);
  });
  return installation.Run(program);
}

// After the launcher has put the version before sums back for a while, the file holds pages that it
// wrote: they are checked, and then carry their sums again.
TEST(PageSums, AFileThatAVersionWithoutSumsWroteIsCheckedAndOpens) {
  test::Installation installation;
  Fill(installation, Layout::Fixed);
  const fs::path data = installation / "cuentas.dat";
  const uintmax_t filled = fs::file_size(data);
  Write_Without_Sums(data, kAddedWithoutSums);
  ASSERT_GT(fs::file_size(data), filled + 4 * Page_Size_Of(test::Read_File(data)));

  const int64_t records = kRecords + kAddedWithoutSums;
  const std::vector<std::string> expected = {std::to_string(records * (records + 1) / 2),
                                             "cambiada de cuenta", std::to_string(records)};
  const test::RunResult first = Read_Back(installation);
  EXPECT_EQ(first.exitCode, 0) << first.log;
  EXPECT_EQ(first.printed, expected);
  EXPECT_THAT(first.log, HasSubstr(kWrittenWithoutSums));
  EXPECT_THAT(Kept_Copies(installation), IsEmpty());

  const test::RunResult second = Read_Back(installation);
  EXPECT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(second.printed, expected);
  EXPECT_THAT(second.log, Not(HasSubstr("Rebuilding file")));
}

// The operator's check, meeting such a file first, vouches for it as the first program would, and
// then finds every page whole, instead of telling of damage where there is none.
TEST(PageSums, TheOperatorsCheckOfAFileThatAVersionWithoutSumsWroteVouchesForIt) {
  test::Installation installation;
  Fill(installation, Layout::Fixed);
  const fs::path data = installation / "cuentas.dat";
  Write_Without_Sums(data, kAddedWithoutSums);

  ProgramBuilder checker;
  Declare(checker, Layout::Fixed);
  const test::RunResult check = installation.Run(checker, {.arguments = {"QZCTCHK=cuentas"}});
  EXPECT_THAT(check.log, HasSubstr("Keyed file cuentas, (check) cuentas.dat was written by a "
                                   "version without page sums: "));
  EXPECT_THAT(check.log, HasSubstr("CHK: cuentas, validando"));
  EXPECT_THAT(check.log, Not(HasSubstr("is damaged")));
  EXPECT_THAT(check.log, Not(HasSubstr("QXC: ")));
  EXPECT_THAT(Kept_Copies(installation), IsEmpty());

  const int64_t records = kRecords + kAddedWithoutSums;
  const test::RunResult read = Read_Back(installation);
  EXPECT_EQ(read.exitCode, 0) << read.log;
  EXPECT_EQ(read.printed,
            (std::vector<std::string>{std::to_string(records * (records + 1) / 2),
                                      "cambiada de cuenta", std::to_string(records)}));
  EXPECT_THAT(read.log, Not(HasSubstr("Rebuilding file")));
}

// What the check of such a file finds that it cannot vouch for: one entry gone, or garbage at the
// start of a page. The file is refused, as any damaged file is, and nothing is written to it.
TEST(PageSums, AFileThatAVersionWithoutSumsWroteIsRefusedWhenItDoesNotHoldTogether) {
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> damages = {
      {"an entry gone",
       [](const fs::path& data) {
         sqlite3* database = nullptr;
         ASSERT_EQ(sqlite3_open(data.c_str(), &database), SQLITE_OK);
         EXPECT_EQ(
             sqlite3_exec(database, "DELETE FROM entries WHERE index_number = 2 AND serial = 5000",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
         sqlite3_close(database);
       }},
      {"garbage at the start of a page", Damage_Middle},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    test::Installation installation;
    Fill(installation, Layout::Fixed);
    const fs::path data = installation / "cuentas.dat";
    Write_Without_Sums(data, kAddedWithoutSums);
    damage(data);
    const std::string damaged = test::Read_File(data);

    const test::RunResult read = Read_Back(installation);
    EXPECT_NE(read.exitCode, 0);
    EXPECT_THAT(read.printed, IsEmpty());
    EXPECT_THAT(read.loggedErrors, Contains(HasSubstr("cuentas, ")));
    EXPECT_THAT(read.log, Not(HasSubstr(kWrittenWithoutSums)));
    EXPECT_THAT(read.log, HasSubstr("cuentas.dat is damaged: "));
    ASSERT_EQ(Kept_Copies(installation).size(), 1U);
    EXPECT_TRUE(test::Read_File(Kept_Copies(installation)[0]) == damaged);
    EXPECT_TRUE(test::Read_File(data) == damaged);
  }
}

// A first page that fails its sum alone is damage, with or without the mark of a writer with sums:
// a version without sums changes other pages too with every change that it keeps. The file here is
// as a version with sums that wrote no such mark left it, with one bit of its first page flipped.
TEST(PageSums, AFirstPageThatAloneFailsItsSumIsDamageWithoutTheMark) {
  test::Installation installation;
  Fill(installation, Layout::Fixed);
  const fs::path data = installation / "cuentas.dat";
  std::string bytes = test::Read_File(data);
  const size_t page = Page_Size_Of(bytes);
  ASSERT_EQ(page, 65536U);
  bytes[96] = static_cast<char>(static_cast<uint8_t>(bytes[96]) & 0x7F);
  const auto sum = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(page - 4)));
  for (int at = 0; at < 4; ++at) bytes[page - 1 - at] = static_cast<char>(sum >> 8 * at);
  bytes[30000] = static_cast<char>(bytes[30000] ^ 0x10);
  test::Write_File(data, bytes);

  const test::RunResult read = Read_All(installation, Layout::Fixed, Reading::WalkByKey2);
  EXPECT_NE(read.exitCode, 0);
  EXPECT_THAT(read.printed, IsEmpty());
  EXPECT_THAT(read.log, Not(HasSubstr(kWrittenWithoutSums)));
  EXPECT_THAT(read.log, HasSubstr("cuentas.dat is damaged: "));
  ASSERT_EQ(Kept_Copies(installation).size(), 1U);
  EXPECT_TRUE(test::Read_File(Kept_Copies(installation)[0]) == bytes);
  EXPECT_TRUE(test::Read_File(data) == bytes);
}

}  // namespace
}  // namespace kiv::builder
