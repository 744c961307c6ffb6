// Walks over records end quietly only at their end; a read that fails on the way is the program's
// error, as it would be for the same read alone.
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "builder/reports.h"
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

// Fills the keyed file and damages it.
void Fill_And_Damage(test::Installation& installation) {
  ProgramBuilder filler;
  const FileHandle file = Declare(filler);
  const Expr number = filler.Variable(Int32("numero"));
  filler.Start([&](Code& code) {
    code.Open(file);
    code.For(number, 1, kRecords, [&] { code.Write(file, {number, "nota"}); });
    code.Print("lleno");
  });
  ASSERT_THAT(installation.Run(filler).printed, Contains("lleno"));
  Damage_Middle(installation / "cuentas.dat");
}

class Walks : public testing::Test {
 protected:
  void Prepare() { Fill_And_Damage(installation); }

  test::Installation installation;
};

// The error's text up to its position in the program, which differs from one statement to another.
std::string Error_Of(const test::RunResult& result) {
  if (result.loggedErrors.empty()) return "no error";
  const std::string& text = result.loggedErrors.front();
  return text.substr(0, text.find(']') + 1);
}

TEST_F(Walks, ARecordLoopOverADamagedFileRaisesWhatTheReadRaises) {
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

// One row for each kind of walk that a statement or a function makes over the whole file.
TEST_F(Walks, EveryWalkOfTheProgramOverADamagedFileRaisesTheReadError) {
  Prepare();
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  file.OpenAtStart();
  const Expr number = program.Variable(Int32("numero"));
  const Expr count = program.Variable(Int32("cuenta"));
  const Expr found = program.Variable(Int16("ocurre"));
  const Operands wholeFile = {file.WholeRecord(), file["numero"], U8(0)};
  const ViewHandle even = program.SelectionGroup("pares", file, file["numero"] % 2 == 0);
  test::Expect_Calls(installation, program,
                     {
                         {Body([&](Code& code) {
                            code.For(number, 1, kRecords,
                                     [&] { code.Read(file, file.Key().Equal({number})); });
                          }),
                          Raises(517)},
                         {Body([&](Code& code) {
                            code.ForEachRecord(file, [&] { code.Increment(count); });
                            code.Print(count);
                          }),
                          Raises(517)},
                         {Builtin(Fn::Suma, {file["numero"], U8(0)}), Raises(517)},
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
                     });
}

// The report engine's walks: a page for each record, a block of rows, and the data that it hands
// to the report generator.
TEST_F(Walks, EveryWalkOfAReportOverADamagedFileRaisesTheReadError) {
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

TEST_F(Walks, ARecordBlockOverADamagedFileRaisesTheReadError) {
  Prepare();
  ProgramBuilder program;
  const FileHandle file = Declare(program);
  const FormHandle form = Form(program, "principal", "Cuentas", 20, 50);
  Table(form, file, 1, 1, 16, 46).Column("Numero", file["numero"], 8);
  form.OpenAtStart();
  test::LiveProgram app(installation, program);
  EXPECT_THAT(test::Logged_Errors(app.Log()), Contains(HasSubstr("cuentas, ")));
}

class Lists : public EntryForm {};

TEST_F(Lists, AListOverADamagedFileRaisesTheReadError) {
  Fill_And_Damage(installation);
  const FileHandle file = Declare(program);
  Field(Text("cuenta", 8)).ListOf({ListedFrom(file, {file["numero"]})});
  Open();
  app->Type("9");
  EXPECT_THAT(test::Logged_Errors(app->Log()), Contains(HasSubstr("cuentas, ")));
}

class Charts : public ChartForm {};

TEST_F(Charts, ASeriesOverADamagedFileRaisesTheReadError) {
  Fill_And_Damage(installation);
  const FileHandle file = Declare(program);
  file.OpenAtStart();
  graph.Series("Cuentas", file, {file["numero"], file["numero"]});
  Start();
  EXPECT_THAT(test::Logged_Errors(app->Log()), Contains(HasSubstr("cuentas, ")));
}

}  // namespace
}  // namespace kiv::builder
