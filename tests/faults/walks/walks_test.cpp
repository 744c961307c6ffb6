// Walks over records end quietly only at their end; a read that fails on the way is the program's
// error, as it would be for the same read alone. Each test runs over each kind of damage.
#include <gmock/gmock.h>

#include <sqlite3.h>

#include <functional>

#include "builder/file_statements.h"
#include "builder/reports.h"
#include "db/isam/page_sums.h"
#include "faults/walks/damage.h"
#include "kiv/controls/block/table_fixture.h"
#include "kiv/controls/chart_host/chart_fixture.h"
#include "kiv/controls/field/entry_form.h"
#include "support/calls/calls.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::HasSubstr;

constexpr int kRecords = 20000;

FileHandle Declare(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Int32("numero"), Text("nota", 400)}, Key("numero"));
}

struct Damage {
  const char* name;
  std::function<void(const fs::path&)> apply;
  // Where the open's read of the first record meets it already.
  bool metByTheOpen = false;
};

constexpr size_t kMiddleOfPage = 32768;

const Damage kDamages[] = {
    {"GarbageAtTheStartOfAPage", Damage_Middle},
    // The root of the records' tree, which every read passes. Damage to the entries' alone is
    // mended.
    {"GarbageInsidePage2", [](const fs::path& file) { Garble_Page(file, 2, kMiddleOfPage, 300); },
     true},
    {"GarbageInsidePage7", [](const fs::path& file) { Garble_Page(file, 7, kMiddleOfPage, 300); }},
    {"GarbageInsidePage14",
     [](const fs::path& file) { Garble_Page(file, 14, kMiddleOfPage, 300); }},
    {"GarbageInsidePage17",
     [](const fs::path& file) { Garble_Page(file, 17, kMiddleOfPage, 300); }},
    {"AnotherPagesBytesOverPage7", [](const fs::path& file) { Copy_Page(file, 13, 7); }},
};

std::string Name_Of(const testing::TestParamInfo<Damage>& info) { return info.param.name; }
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// Fills the keyed file and damages it.
void Fill_And_Damage(test::Installation& installation, const Damage& damage) {
  ProgramBuilder filler;
  const FileHandle file = Declare(filler);
  const Expr number = filler.Variable(Int32("numero"));
  filler.Start([&](Code& code) {
    code.Open(file);
    code.For(number, 1, kRecords, [&] { code.Write(file, {number, "nota"}); });
    code.Print("lleno");
  });
  ASSERT_THAT(installation.Run(filler).printed, Contains("lleno"));
  damage.apply(installation / "cuentas.dat");
}

class Walks : public testing::TestWithParam<Damage> {
 protected:
  void Prepare() { Fill_And_Damage(installation, GetParam()); }

  test::Installation installation;
};

// The text of the error that ended the program, up to its position in the program, which differs
// from one statement to another. The notice of a rebuild comes before it.
std::string Error_Of(const test::RunResult& result) {
  if (result.loggedErrors.empty()) return "no error";
  const std::string& text = result.loggedErrors.back();
  return text.substr(0, text.find(']') + 1);
}

TEST_P(Walks, ARecordLoopOverADamagedFileRaisesWhatTheReadRaises) {
  Prepare();
  // Every record is read by its key, until a read fails and ends the procedure.
  ProgramBuilder reader;
  const FileHandle read = Declare(reader);
  const Expr number = reader.Variable(Int32("numero"));
  reader.Start([&](Code& code) {
    code.Open(read);
    code.For(number, 1, kRecords, [&] { code.Read(read, read.Key().Equal({number})); });
    code.Print("leidos");
  });
  const test::RunResult alone = installation.Run(reader);
  ASSERT_THAT(Error_Of(alone), HasSubstr("cuentas, "));

  ProgramBuilder program;
  const FileHandle file = Declare(program);
  const Expr count = program.Variable(Int32("cuenta"));
  program.Start([&](Code& code) {
    code.Open(file);
    code.ForEachRecord(file, [&] { code.Increment(count); });
    code.Print(count);
  });
  const test::RunResult walked = installation.Run(program);
  EXPECT_EQ(Error_Of(walked), Error_Of(alone));
  EXPECT_THAT(walked.printed, testing::IsEmpty());
  EXPECT_NE(walked.exitCode, 0);
  EXPECT_NE(alone.exitCode, 0);
}

// The check that an operator makes of a data file tells of the damage.
TEST_P(Walks, TheCheckOfADamagedFileTellsOfIt) {
  Prepare();
  ProgramBuilder program;
  Declare(program);
  const test::RunResult check = installation.Run(program, {.arguments = {"QZCTCHK=cuentas"}});
  EXPECT_THAT(check.log, HasSubstr("CHK: cuentas, validando"));
  EXPECT_THAT(check.log, HasSubstr("QXC: "));
}

// One row for each kind of walk that a statement or a function makes over the whole file.
TEST_P(Walks, EveryWalkOfTheProgramOverADamagedFileRaisesTheReadError) {
  Prepare();
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  file.OpenAtStart();
  const Expr number = program.Variable(Int32("numero"));
  const Expr count = program.Variable(Int32("cuenta"));
  const Expr found = program.Variable(Int16("ocurre"));
  const Operands wholeFile = {file.WholeRecord(), file["numero"], U8(0)};
  const ViewHandle even = program.SelectionGroup("pares", file, file["numero"] % 2 == 0);
  // The first record, and then every other one, or every record by the key from its number.
  const auto readAll = [&](const Locator& first, const Locator& then) {
    return Body([=](Code& code) {
      code.Read(file, first);
      code.For(number, 2, kRecords, [&] { code.Read(file, then); });
      code.Print("leidos");
    });
  };
  const auto readByKey = [&](Locator (KeyHandle::*mode)(Exprs) const) {
    return Body([=](Code& code) {
      code.For(number, 1, kRecords, [&] { code.Read(file, (file.Key().*mode)({number})); });
      code.Print("leidos");
    });
  };
  // The first read that meets the damage has the file rebuilt, which cannot carry every record
  // over, after its notice (522); from then on the reads fail at once.
  const std::string firstError =
      GetParam().metByTheOpen ? Raises(517) : Raises(522) + "|" + Raises(517);
  test::Expect_Calls(installation, program,
                     {
                         {Body([&](Code& code) {
                            code.For(number, 1, kRecords,
                                     [&] { code.Read(file, file.Key().Equal({number})); });
                          }),
                          firstError},
                         {Body([&](Code& code) {
                            code.ForEachRecord(file, [&] { code.Increment(count); });
                            code.Print(count);
                          }),
                          Raises(517)},
                         {readAll(First(), Next()), Raises(517)},
                         {readAll(Last(), Previous()), Raises(517)},
                         {readByKey(&KeyHandle::AtLeast), Raises(517)},
                         {readByKey(&KeyHandle::AtMost), Raises(517)},
                         {Builtin(Fn::Suma, {file["numero"], U8(0)}), Raises(517)},
                         {Builtin(Fn::Mayor, {file["numero"], U8(0)}), Raises(517)},
                         {Builtin(Fn::Menor, {file["numero"], U8(0)}), Raises(517)},
                         {Body([&](Code& code) {
                            code.Emit(Opcode::Occurs, {-1, wholeFile, U8(1), found});
                            code.Print(found);
                          }),
                          Raises(517)},
                         {Builtin(Fn::ChecksumArchivo, {file}), Raises(517)},
                         {Body([&](Code& code) {
                            code.Activate(even);
                            code.Print("activo");
                          }),
                          Raises(517)},
                         {Body([&](Code& code) {
                            code.Activate(even);
                            code.ForEachRecord(even, [&] { code.Increment(count); });
                            code.Print(count);
                          }),
                          Raises(517)},
                     });
}

// The report engine's walks: a page for each record, a block of rows, and the data that it hands
// to the report generator.
TEST_P(Walks, EveryWalkOfAReportOverADamagedFileRaisesTheReadError) {
  Prepare();
  // Its job is over once it is started. The system's own may be a link to the built one.
  fs::remove(installation / "repgen");
  test::Write_File(installation / "repgen", "#!/bin/sh\n");
  fs::permissions(installation / "repgen", fs::perms::owner_all);
  enum class Kind { Pages, Rows, Generator };
  for (const Kind kind : {Kind::Pages, Kind::Rows, Kind::Generator}) {
    ProgramBuilder program;
    const FileHandle file = Declare(program);
    file.OpenAtStart();
    const PrinterFiles printers = Declare_Printer_Files(program);
    const ReportHandle report = Report(program, "listado");
    if (kind == Kind::Pages) {
      report.ToPrinter().BoundTo(file);
      report.Band(BandKind::Body).Field(1, 1, file["numero"]);
    } else {
      (kind == Kind::Rows ? report.ToPrinter() : report.ToGenerator("IMPRIMIR"))
          .Block(file)
          .Field(1, 1, file["numero"]);
    }
    program.Start([&](Code& code) {
      // A page of one row for each record.
      Write_Items(code, printers.printers, {{3, "PRN"}, {6, "S"}, {7, "salida.txt"}, {8, "m"}});
      Write_Items(code, printers.models, {{3, "m"}, {51, "\\12"}});
      Write_Items(code, printers.formats, {{3, "REPORTE"}, {4, 1.1 / 6}, {5, 1}, {22, "S"}});
      ProcessObject(code, report);
    });
    for (const char* name : {"impresoras", "modelos", "formatos"}) {
      for (const char* extension : {".dat", ".idx"})
        fs::remove(installation / (name + std::string(extension)));
    }
    const test::RunResult result = installation.Run(program);
    EXPECT_THAT(result.loggedErrors, Contains(HasSubstr("cuentas, "))) << static_cast<int>(kind);
    EXPECT_NE(result.exitCode, 0) << static_cast<int>(kind);
  }
}

TEST_P(Walks, ARecordBlockOverADamagedFileRaisesTheReadError) {
  Prepare();
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  const FormHandle form = Form(program, "principal", "Cuentas", 20, 50);
  Table(form, file, 1, 1, 16, 46).Column("Numero", file["numero"], 8);
  form.OpenAtStart();
  test::LiveProgram app(installation, program);
  EXPECT_THAT(test::Logged_Errors(app.Log()), Contains(HasSubstr("cuentas, ")));
}

class Lists : public EntryForm, public testing::WithParamInterface<Damage> {};

TEST_P(Lists, AListOverADamagedFileRaisesTheReadError) {
  Fill_And_Damage(installation, GetParam());
  const FileHandle file = Declare(program);
  Field(Text("cuenta", 8)).ListOf({ListedFrom(file, {file["numero"]})});
  Open();
  app->Type("9");
  EXPECT_THAT(test::Logged_Errors(app->Log()), Contains(HasSubstr("cuentas, ")));
}

class Charts : public ChartForm, public testing::WithParamInterface<Damage> {};

TEST_P(Charts, ASeriesOverADamagedFileRaisesTheReadError) {
  Fill_And_Damage(installation, GetParam());
  const FileHandle file = Declare(program);
  file.OpenAtStart();
  graph.Series("Cuentas", file, {file["numero"], file["numero"]});
  Start();
  EXPECT_THAT(test::Logged_Errors(app->Log()), Contains(HasSubstr("cuentas, ")));
}

// Makes the file again as the engine made it before pages had sums: the same tables, rows and
// header fields, with no room reserved at the end of its pages.
void Remove_Sums(const fs::path& file) {
  const fs::path plain = fs::path(file) += "-plain";
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(plain.c_str(), &database), SQLITE_OK);
  const auto run = [&](const std::string& sql) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << sql << ": " << (message != nullptr ? message : "");
    sqlite3_free(message);
  };
  std::vector<std::pair<std::string, std::string>> tables;
  const auto note = [](void* found, int, char** columns, char**) {
    static_cast<decltype(tables)*>(found)->emplace_back(columns[0], columns[1]);
    return 0;
  };
  run("PRAGMA page_size = 65536; ATTACH '" + file.string() + "' AS summed");
  sqlite3_exec(database, "SELECT name, sql FROM summed.sqlite_schema WHERE type = 'table'", note,
               &tables, nullptr);
  ASSERT_EQ(tables.size(), 4u);
  run("PRAGMA application_id = 1263097412; PRAGMA user_version = 1; BEGIN");  // KIVD, 1
  for (const auto& [name, sql] : tables) {
    run(sql);
    run("INSERT INTO main." + name + " SELECT * FROM summed." + name);
  }
  run("COMMIT; DETACH summed");
  sqlite3_close(database);
  fs::rename(plain, file);
}

// Such a file keeps opening, and is read, written and rebuilt as before: it gains no sums.
TEST(PageSums, AFileMadeWithoutSumsIsReadAndWrittenAsBefore) {
  test::Installation installation;
  const fs::path data = installation / "cuentas.dat";
  Fill_And_Damage(installation, {"", [](const fs::path&) {}});
  EXPECT_EQ(test::Read_File(data)[20], isam::kPageSumLength);
  Remove_Sums(data);
  ASSERT_EQ(test::Read_File(data)[20], 0);

  ProgramBuilder program;
  const FileHandle file = Declare(program);
  file.OpenAtStart();
  const Expr number = program.Variable(Int32("numero"));
  const Expr count = program.Variable(Int32("cuenta"));
  const auto total = [&](Fn function) {
    return Builtin(function, {file["numero"], U8(0)}).As(Int32(""));
  };
  test::Expect_Calls(installation, program,
                     {
                         {Body([&](Code& code) {
                            code.For(number, 1, kRecords,
                                     [&] { code.Read(file, file.Key().Equal({number})); });
                            code.ForEachRecord(file, [&] { code.Increment(count); });
                            code.Print(count);
                          }),
                          "20000"},
                         {total(Fn::Suma), "200010000"},
                         {total(Fn::Mayor), "20000"},
                         {total(Fn::Menor), "1"},
                         {Body([&](Code& code) {
                            code.Write(file, {kRecords + 1, "nueva"});
                            code.Read(file, file.Key().Equal({1}));
                            code.Read(file, file.Key().Equal({kRecords + 1}));
                            code.Print(file["nota"]);
                          }),
                          "nueva"},
                         {total(Fn::Suma), "200030001"},
                         // The rebuild derives the entries again in the same file.
                         {Body([&](Code& code) {
                            Rebuild_Files(code, {file});
                            code.Print("reconstruido");
                          }),
                          "reconstruido"},
                         {total(Fn::Suma), "200030001"},
                     });
  EXPECT_EQ(test::Read_File(data)[20], 0);
}

uint32_t Word_At(std::string_view bytes, size_t at) {
  uint32_t word = 0;
  for (size_t end = at + 4; at < end; ++at) word = word << 8 | static_cast<uint8_t>(bytes[at]);
  return word;
}

// A kill in the middle of a commit leaves the journal, which holds the old bytes of the pages that
// the commit had begun to write. One of them was then damaged on the disk, in bytes that the
// journal's own check of each page does not read: playing the journal must not put it in the file.
TEST(PageSums, AJournalPageThatFailsItsSumIsNotPlayedIntoTheFile) {
  test::Installation installation;
  const fs::path data = installation / "cuentas.dat";
  const fs::path journal = fs::path(data) += "-journal";
  Fill_And_Damage(installation, {"", [](const fs::path&) {}});

  // A change that outgrows the cache writes pages before its commit, after the journal.
  sqlite3* database = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2(data.c_str(), &database, SQLITE_OPEN_READWRITE, isam::Page_Sums_Layer()),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database,
                         "PRAGMA cache_size = 10; PRAGMA journal_mode = PERSIST; BEGIN; "
                         "UPDATE records SET bytes = bytes || zeroblob(400)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const std::string halfWritten = test::Read_File(data);
  std::string left = test::Read_File(journal);
  sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(database);

  // The journal's header: u32 count of pages at 8, sector size at 20, page size at 24. Each page
  // follows its number and is followed by a sum of every 200th byte, counted from its end.
  const uint32_t pages = Word_At(left, 8);
  const size_t pageSize = Word_At(left, 24);
  ASSERT_GT(pages, 0U);
  bool garbled = false;
  for (size_t at = Word_At(left, 20); at + pageSize + 8 <= left.size() && !garbled;
       at += pageSize + 8) {
    if (Word_At(left, at) != 7) continue;
    // One letter of one record's note.
    const std::string_view page = std::string_view(left).substr(at + 4, pageSize);
    for (size_t note = page.find("nota", kMiddleOfPage); note != std::string_view::npos && !garbled;
         note = page.find("nota", note + 1)) {
      if ((pageSize - note) % 200 == 0) continue;
      left[at + 4 + note] = 'm';
      garbled = true;
    }
  }
  ASSERT_TRUE(garbled);
  test::Write_File(data, halfWritten);
  test::Write_File(journal, left);

  // Whole and right, or an error: never a wrong total.
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  const Expr count = program.Variable(Int32("cuenta"));
  program.Start([&](Code& code) {
    code.Open(file);
    code.ForEachRecord(file,
                       [&] { code.If(file["nota"] == "nota", [&] { code.Increment(count); }); });
    code.Print(count);
    code.Print(Builtin(Fn::Suma, {file["numero"], U8(0)}).As(Int32("")));
  });
  const test::RunResult walked = installation.Run(program);
  if (walked.exitCode == 0) {
    EXPECT_THAT(walked.printed, testing::ElementsAre("20000", "200010000"));
  } else {
    EXPECT_THAT(walked.loggedErrors, Contains(HasSubstr("cuentas, ")));
    EXPECT_TRUE(test::Read_File(journal) == left) << "the journal is kept as it was found";
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, Walks, testing::ValuesIn(kDamages), Name_Of);
INSTANTIATE_TEST_SUITE_P(Damages, Lists, testing::ValuesIn(kDamages), Name_Of);
INSTANTIATE_TEST_SUITE_P(Damages, Charts, testing::ValuesIn(kDamages), Name_Of);

}  // namespace
}  // namespace kiv::builder
