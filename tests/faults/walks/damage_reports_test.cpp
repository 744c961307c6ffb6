// Whichever step meets a damaged keyed file, the open, a read, the operator's check or a rebuild,
// the file is kept aside as it was found and the log says so. Damage to index entries alone is
// mended: the records are all there, and the entries are derived again.
#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <regex>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "db/busy/holder.h"
#include "faults/walks/damage.h"
#include "support/damaged_files/damaged_files.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr int kRecords = 20000;
constexpr size_t kPage = 65536;

// Two keys, so that a damaged page of the second key's entries spoils no read by the first.
FileHandle Declare(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Int32("numero"), Int32("otro"), Text("nota", 400)},
                           Key("numero"), Key("otro"));
}

class DamageReports : public testing::Test {
 protected:
  void Fill() {
    ProgramBuilder filler{"llenar"};
    const FileHandle file = Declare(filler);
    const Expr number = filler.Variable(Int32("numero"));
    filler.Start([&](Code& code) {
      code.Open(file);
      code.For(number, 1, kRecords, [&] { code.Write(file, {number, 100000 - number, "nota"}); });
      code.Print("lleno");
    });
    ASSERT_THAT(installation.Run(filler).printed, ElementsAre("lleno"));
  }

  // Reads every record by the given key, and prints how many it found.
  test::RunResult ReadAll(size_t key, const test::RunOptions& options = {}) {
    ProgramBuilder program{"leer"};
    const FileHandle file = Declare(program);
    const ViewHandle ordered = program.KeyGroup("orden", file.Key(key));
    const Expr count = program.Variable(Int32("cuenta"));
    program.Start([&](Code& code) {
      code.Open(file);
      code.ForEachRecord(ordered, [&] { code.Increment(count); });
      code.Print(count);
    });
    return installation.Run(program, options);
  }

  test::RunResult Rebuild() {
    ProgramBuilder program{"reconstruir"};
    const FileHandle file = Declare(program);
    program.Start([&](Code& code) {
      Rebuild_Files(code, {file});
      code.Print("reconstruido");
    });
    return installation.Run(program);
  }

  test::RunResult Check() {
    ProgramBuilder program{"revisar"};
    Declare(program);
    return installation.Run(program, {.arguments = {"QZCTCHK=cuentas"}});
  }

  // A page in the middle of the records, so that a rebuild would leave some out.
  void Fill_And_Damage_A_Page_Of_Records() {
    ASSERT_NO_FATAL_FAILURE(Fill());
    const std::vector<Leaf> records = Leaves_Of(Data(), "records");
    ASSERT_GE(records.size(), 4u);
    Garble_Page(Data(), records[records.size() / 2].page, 1000, 300);
  }

  std::vector<fs::path> KeptCopies() const {
    return test::Kept_Copies(installation.Directory(), "cuentas.dat");
  }

  fs::path Data() const { return installation / "cuentas.dat"; }

  test::Installation installation;
};

// The line of a file that is left as it is, with the copy that it names.
struct DamageLine {
  std::string readable;
  std::string held;
  std::string copy;
};

std::optional<DamageLine> Damage_Line_In(const std::string& log) {
  static const std::regex kLine(
      R"(Keyed file cuentas, \(\w+\) cuentas\.dat is damaged: (\d+) of (its \d+|an unknown number of its) records can be read, so it is left as it is; it is kept as (cuentas\.dat\.damaged-[0-9-]+))");
  std::smatch found;
  if (!std::regex_search(log, found, kLine)) return std::nullopt;
  return DamageLine{found[1], found[2], found[3]};
}

// A commit that a kill cut short wrote some of its pages; the journal that holds their old bytes
// has lost its header, so it is taken for no journal and the pages stay as they were left.
void Tear_And_Spoil_Journal(const fs::path& data) {
  const fs::path journal = fs::path(data) += "-journal";
  sqlite3* database = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2(data.c_str(), &database, SQLITE_OPEN_READWRITE, isam::Page_Sums_Layer()),
      SQLITE_OK);
  // A change that outgrows the cache writes pages before its commit, after the journal.
  ASSERT_EQ(sqlite3_exec(database,
                         "PRAGMA cache_size = 10; PRAGMA journal_mode = PERSIST; BEGIN; "
                         "DELETE FROM records WHERE serial % 3 = 0; "
                         "UPDATE records SET bytes = bytes || zeroblob(300) WHERE serial % 5 = 0",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const std::string torn = test::Read_File(data);
  std::string left = test::Read_File(journal);
  sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(database);
  ASSERT_GT(left.size(), 28u);
  for (size_t at = 0; at < 8; ++at) left[at] = static_cast<char>(~left[at]);
  test::Write_File(data, torn);
  test::Write_File(journal, left);
}

struct OpenDamage {
  const char* name;
  std::function<void(const fs::path&)> apply;
};

const OpenDamage kOpenDamages[] = {
    {"AByteInPage1",
     [](const fs::path& data) {
       std::string bytes = test::Read_File(data);
       bytes[30000] = static_cast<char>(bytes[30000] ^ 0x10);
       test::Write_File(data, bytes);
     }},
    {"AByteInTheHeader",
     [](const fs::path& data) {
       std::string bytes = test::Read_File(data);
       bytes[44] = static_cast<char>(bytes[44] ^ 0x01);
       test::Write_File(data, bytes);
     }},
    {"ThePageSizeInTheHeader",
     [](const fs::path& data) {
       std::string bytes = test::Read_File(data);
       bytes[17] = static_cast<char>(bytes[17] ^ 0x01);
       test::Write_File(data, bytes);
     }},
    {"CutInsideTheHeader", [](const fs::path& data) { fs::resize_file(data, 50); }},
    {"CutByWholePages",
     [](const fs::path& data) { fs::resize_file(data, fs::file_size(data) - 3 * kPage); }},
    {"TornWithItsJournalDropped", Tear_And_Spoil_Journal},
};

// Damage that every transaction meets, so that the open already fails: the read, the rebuild and
// the check each say so, and all name the one copy of the file as it was found.
TEST_F(DamageReports, DamageThatStopsTheOpenIsKeptAsideAndNamedByEveryStep) {
  for (const OpenDamage& damage : kOpenDamages) {
    SCOPED_TRACE(damage.name);
    Fill();
    damage.apply(Data());
    const test::RunResult read = ReadAll(1);
    const std::string found = test::Read_File(Data());
    EXPECT_NE(read.exitCode, 0);
    EXPECT_THAT(read.printed, IsEmpty());
    const std::optional<DamageLine> line = Damage_Line_In(read.log);
    ASSERT_TRUE(line) << read.log;
    EXPECT_NE(line->readable, std::to_string(kRecords));
    std::vector<fs::path> copies = KeptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename(), line->copy);
    EXPECT_TRUE(test::Read_File(copies[0]) == found);

    const test::RunResult rebuilt = Rebuild();
    EXPECT_THAT(rebuilt.printed, IsEmpty());
    std::optional<DamageLine> again = Damage_Line_In(rebuilt.log);
    ASSERT_TRUE(again) << rebuilt.log;
    EXPECT_EQ(again->copy, line->copy);

    const test::RunResult checked = Check();
    again = Damage_Line_In(checked.log);
    ASSERT_TRUE(again) << checked.log;
    EXPECT_EQ(again->copy, line->copy);
    EXPECT_THAT(KeptCopies(), ElementsAre(copies[0]));
    EXPECT_TRUE(test::Read_File(Data()) == found) << "the file is left as it was found";

    for (const fs::path& copy : copies) fs::remove(copy);
    for (const char* name : {"cuentas.dat", "cuentas.idx", "cuentas.dat-journal"})
      fs::remove(installation / name);
  }
}

// A leaf of the second key's entries: they follow the first key's.
Leaf Second_Key_Leaf(const fs::path& data) {
  const std::vector<Leaf> leaves = Leaves_Of(data, "entries");
  EXPECT_GE(leaves.size(), 4u);
  return leaves.at(leaves.size() * 3 / 4);
}

// Only a page of the second key's entries is damaged. The read by that key starts a rebuild, which
// reads every record whole: it makes the entries anew, in a fresh file with sums, keeps the damaged
// one aside and says so. The file is sound afterwards, for every key and every later program.
TEST_F(DamageReports, DamagedEntriesAreMadeAnewFromRecordsThatAreAllWhole) {
  Fill();
  Garble_Page(Data(), Second_Key_Leaf(Data()).page, 1000, 300);
  const std::string damaged = test::Read_File(Data());

  const test::RunResult read = ReadAll(2);
  EXPECT_EQ(read.exitCode, 0) << read.log;
  EXPECT_THAT(read.printed, ElementsAre(std::to_string(kRecords)));
  EXPECT_THAT(read.log, HasSubstr("Rebuilding file  <cuentas>"));
  static const std::regex kLine(
      R"(Keyed file cuentas, \(rebuild\) cuentas\.dat is damaged: all its 20000 records can be read, but (\d+) of its 40000 index entries cannot, so the entries are made anew; it is kept as (cuentas\.dat\.damaged-[0-9-]+))");
  std::smatch line;
  ASSERT_TRUE(std::regex_search(read.log, line, kLine)) << read.log;
  EXPECT_GT(std::stoi(line[1]), 0);
  const std::vector<fs::path> copies = KeptCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].filename(), line[2].str());
  EXPECT_TRUE(test::Read_File(copies[0]) == damaged);
  EXPECT_EQ(test::Read_File(Data())[20], isam::kPageSumLength);
  for (const fs::directory_entry& entry : fs::directory_iterator(installation.Directory())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".kiv-")) << entry.path();
  }

  for (const size_t key : {1, 2}) {
    const test::RunResult after = ReadAll(key);
    EXPECT_EQ(after.exitCode, 0) << after.log;
    EXPECT_THAT(after.printed, ElementsAre(std::to_string(kRecords)));
    EXPECT_THAT(after.log, Not(HasSubstr("Rebuilding")));
  }
  const test::RunResult checked = Check();
  EXPECT_THAT(checked.log, HasSubstr("CHK: cuentas, validando"));
  EXPECT_THAT(checked.log, Not(HasSubstr("QXC")));
  EXPECT_THAT(KeptCopies(), ElementsAre(copies[0]));
}

// Damage to a page of records and to one of entries: the line counts only the records that can be
// read whole, with their entries, those past the damaged page too, and the file is left as it is.
TEST_F(DamageReports, TheLineCountsOnlyRecordsThatCanBeReadWithTheirEntries) {
  Fill();
  const Leaf entries = Second_Key_Leaf(Data());
  const std::vector<Leaf> records = Leaves_Of(Data(), "records");
  ASSERT_GE(records.size(), 4u);
  // Numbers about 15,000, whose entries by the second key lie far from its damaged page, which
  // holds those of numbers about 7,000.
  const Leaf lost = records[records.size() * 3 / 4];
  Garble_Page(Data(), entries.page, 1000, 300);
  Garble_Page(Data(), lost.page, 1000, 300);
  const std::string damaged = test::Read_File(Data());

  const test::RunResult read = ReadAll(1);
  EXPECT_NE(read.exitCode, 0);
  const std::optional<DamageLine> line = Damage_Line_In(read.log);
  ASSERT_TRUE(line) << read.log;
  EXPECT_EQ(line->held, "its 20000");
  // A search for the keys that bound the entries' page in its parent may pass through it too.
  const int readable = std::stoi(line->readable);
  EXPECT_LE(readable, kRecords - lost.cells - entries.cells);
  EXPECT_GE(readable, kRecords - lost.cells - entries.cells - 2);
  EXPECT_TRUE(test::Read_File(Data()) == damaged);
}

// A process that has once waited in vain for another repairs nothing, since others use its files.
// The damage that it meets afterwards is kept aside and named all the same.
TEST_F(DamageReports, DamageMetAfterWaitingForAnotherIsKeptAsideAndNamed) {
  ASSERT_NO_FATAL_FAILURE(Fill_And_Damage_A_Page_Of_Records());
  const std::string damaged = test::Read_File(Data());

  ProgramBuilder program{"esperar"};
  const FileHandle file = Declare(program);
  const Expr count = program.Variable(Int32("cuenta"));
  program.Start([&](Code& code) {
    code.Open(file);
    code.Print("abierto");
    code.While(Builtin(Fn::ExisteArchivo, {"seguir"}) == 0, [&] { code.Pause(Number("0.05")); });
    code.Read(file, file.Key().Equal({1}));
    code.Print("esperado");
    code.ForEachRecord(file, [&] { code.Increment(count); });
    code.Print(count);
  });
  const std::unique_ptr<test::RunningProgram> running =
      installation.Start(program, {.environment = {"QZ_LOG_CTREE=1"}, .trace = "F"});
  ASSERT_TRUE(running->WaitForPrinted("abierto"));
  test::Holder holder(Data());
  test::Write_File(installation / "seguir", "");
  // A call of the read has waited its turn in vain once, and waits again.
  EXPECT_TRUE(test::Wait_Until([&] { return running->Log().find("= 42") != std::string::npos; }));
  holder.Release();
  const test::RunResult result = running->Finish();
  EXPECT_EQ(holder.Finish(), 0);

  EXPECT_THAT(result.printed, ElementsAre("abierto", "esperado"));
  EXPECT_NE(result.exitCode, 0);
  EXPECT_THAT(result.log, Not(HasSubstr("Rebuilding file")));
  static const std::regex kLine(
      R"(Keyed file cuentas, \(read\) cuentas\.dat is damaged: \d+ of its 20000 records can be read, so it is left as it is; it is kept as (cuentas\.dat\.damaged-[0-9-]+))");
  std::smatch line;
  ASSERT_TRUE(std::regex_search(result.log, line, kLine)) << result.log;
  const std::vector<fs::path> copies = KeptCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].filename(), line[1].str());
  EXPECT_TRUE(test::Read_File(copies[0]) == damaged);
  EXPECT_TRUE(test::Read_File(Data()) == damaged);
}

// A rebuild cannot be made while another program has the pair open, but the damage that the read
// met is kept aside and named all the same, once, whichever key met it first.
TEST_F(DamageReports, DamageMetWhileAnotherProgramHasTheFileOpenIsKeptAsideAndNamed) {
  Fill();
  Damage_Records(Data());
  const std::string damaged = test::Read_File(Data());

  ProgramBuilder other{"otro"};
  const FileHandle held = Declare(other);
  other.Start([&](Code& code) {
    code.Open(held);
    code.Read(held, held.Key().Equal({1}));
    code.Print("abierto");
    code.While(Builtin(Fn::ExisteArchivo, {"seguir"}) == 0, [&] { code.Pause(Number("0.02")); });
    code.Close(held);
  });
  const std::unique_ptr<test::RunningProgram> holder = installation.Start(other);
  ASSERT_TRUE(holder->WaitForPrinted("abierto"));

  std::optional<DamageLine> line;
  for (const size_t key : {1, 2}) {
    SCOPED_TRACE(key);
    const test::RunResult read = ReadAll(key);
    EXPECT_NE(read.exitCode, 0);
    EXPECT_THAT(read.printed, IsEmpty());
    EXPECT_THAT(read.loggedErrors, Contains(HasSubstr("cuentas, 901")));
    const std::optional<DamageLine> found = Damage_Line_In(read.log);
    ASSERT_TRUE(found) << read.log;
    if (line) {
      EXPECT_EQ(found->copy, line->copy);
    }
    line = found;
  }
  test::Write_File(installation / "seguir", "");
  EXPECT_EQ(holder->Finish().exitCode, 0);

  const std::vector<fs::path> copies = KeptCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].filename(), line->copy);
  EXPECT_TRUE(test::Read_File(copies[0]) == damaged);
  EXPECT_TRUE(test::Read_File(Data()) == damaged) << "the file is left as it was found";
  // Nothing is left that would keep a later program out.
  for (const fs::directory_entry& entry : fs::directory_iterator(installation.Directory())) {
    const std::string name = entry.path().filename();
    EXPECT_FALSE(name.starts_with("cuentas.dat.held-") || name.starts_with(".kiv-")) << name;
  }
}

// A program that opens a file again after each time it met its damage, as one that opens and closes
// its files for every transaction does, meets the damage once more each time and keeps the file
// aside again, since its own writes changed it. Copies of a large file would fill the disk: five
// are kept: the first, as the damage was found, and the four newest.
TEST_F(DamageReports, OpeningADamagedFileAgainAndAgainKeepsFiveCopiesTheFirstAndTheNewest) {
  ASSERT_NO_FATAL_FAILURE(Fill_And_Damage_A_Page_Of_Records());

  ProgramBuilder program{"reabrir"};
  const FileHandle file = Declare(program);
  const Expr round = program.Variable(Int32("vuelta"));
  program.Start([&](Code& code) {
    code.OnError(500, 599, 2);
    code.For(round, 1, 8, [&] {
      code.Open(file);
      code.Write(file, {kRecords + round, 100000 - kRecords - round, "otra"});
      code.ForEachRecord(file, [] {});
      code.Close(file);
    });
    code.Print("hecho");
  });
  const test::RunResult result = installation.Run(program);
  ASSERT_THAT(result.printed, ElementsAre("hecho")) << result.log;

  static const std::regex kLine(R"(it is kept as (cuentas\.dat\.damaged-[0-9-]+))");
  std::vector<std::string> named;
  for (auto line = std::sregex_iterator(result.log.begin(), result.log.end(), kLine);
       line != std::sregex_iterator(); ++line) {
    named.push_back((*line)[1]);
  }
  ASSERT_EQ(named.size(), 8u) << result.log;
  std::vector<std::string> kept;
  for (const fs::path& copy : KeptCopies()) kept.push_back(copy.filename());
  EXPECT_THAT(kept,
              testing::UnorderedElementsAre(named[0], named[4], named[5], named[6], named[7]));
}

// A kill in the middle of a copy leaves no copy cut short under a kept one's name, to be taken for
// the file as it was found; the next step that meets the damage keeps it whole.
TEST_F(DamageReports, ACopyCutShortByAKillIsNeverTakenForAKeptOne) {
  ASSERT_NO_FATAL_FAILURE(Fill_And_Damage_A_Page_Of_Records());
  const std::string damaged = test::Read_File(Data());

  const test::RunResult killed = ReadAll(1, {.environment = test::Killed_In_Write(".damaged-")});
  EXPECT_THAT(killed.printed, IsEmpty());
  EXPECT_THAT(KeptCopies(), IsEmpty());

  EXPECT_NE(ReadAll(1).exitCode, 0);
  const std::vector<fs::path> copies = KeptCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(test::Read_File(copies[0]) == damaged);
  for (const auto& entry : fs::directory_iterator(installation.Directory()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".kiv-")) << entry.path();
}

}  // namespace
}  // namespace kiv::builder
