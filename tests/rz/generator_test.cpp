// What built programs hand to the report generator, and what the real one makes of it.
#include "platform/file.h"
#include "report_fixture.h"
#include "rz/generator/destination.h"
#include "support/locations.h"
#include "support/servers/cups.h"

namespace kiv::builder {
namespace {

using namespace testing;

// The directive is put in capitals and ends at the first % or semicolon; a name after % replaces
// the report's own. Keys match in either case and the last of a repeated key wins, so
// modo=a;MODO=b;MODO=c gives c. In the name ñ becomes n and a slash becomes a blank. A % within
// PASSWORD belongs to the password, but after PATH it still begins a name.
TEST(Destination, IsSplitAndCleaned) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"imprimir", "IMPRIMIR|ventas|||"},
      {"ARCHIVO_PDF%a\xF1o/mes;MODO=silencioso;DIRECTORIO=c:\\x\\",
       "ARCHIVO_PDF|ano mes||silencioso|c:\\x\\"},
      {"x;modo=a;MODO=b;MODO=c", "X|ventas||c|"},
      {"x;PATH=\\%otro", "X|otro|||"},
      {"x;PASSWORD=a%b=c", "X|ventas|a%b=c||"},
      {"", "|ventas|||"}};
  for (const auto& [text, expected] : cases) {
    const rz::Destination parts = rz::Parse_Destination(text, "ventas");
    EXPECT_EQ(fmt::format("{}|{}|{}|{}|{}", parts.directive, parts.baseName, parts.password,
                          parts.mode, parts.place),
              expected);
  }
}

// Builds a program around the report named ventas and runs it in an installation. A test that
// calls StandIn sees what the program hands over, through the files that the script leaves beside
// itself; one that does not call it gets the real generator and reads its PDF.
class Generator : public ReportFixture {
 protected:
  // In the generator's place: notes what it was given, and then runs these shell commands.
  void StandIn(std::string_view commands = "") {
    // Removed first, so that if repgen is a link, the write makes a new file and leaves the link's
    // target alone.
    fs::remove(installation / "repgen");
    // Each call adds a line to llamadas with the argument, a bar and the password from the
    // environment. The CSV and XML files are copied out because the work folder does not outlast
    // the run.
    test::Write_File(
        installation / "repgen",
        fmt::format("#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$QZ_REPORT_PASS\" >> llamadas\n"
                    "cp ../datos/hoy/reportes/ventas_*/* .\n{}\n",
                    commands));
    fs::permissions(installation / "repgen", fs::perms::owner_all);
  }

  std::string File(const std::string& name) const { return test::Read_File(installation / name); }

  // The output is empty when the password does not open the file, which the test of the protected
  // export relies on.
  std::string PdfText(const fs::path& file, const std::string& password = "") const {
    return test::Run_Command({"pdftotext", {"-layout", "-upw", password, file, "-"}}).output;
  }

  // The first run only writes the template.
  void DesignListing() {
    // The program is run in here, so the report's destination has to be set before this call.
    WriteTrades(200);
    Titled(report.Band(BandKind::PageTitle, 1, 80).Literal(1, 1, "Ventas del día"), "título & más");
    Titled(report.Block(trades, 80).Field(1, 1, trades["numero"]), "numero");
    Process(report);
    fs::create_directory(installation / "reportes");
    installation.Run(program, {.environment = {"QZ_DOING_FR3=1"}});
  }

  ReportHandle report = Report(program, "ventas");
};

TEST_F(Generator, EachBandGetsItsFileAndItsDescription) {
  WriteTrades(2);
  report.ToGenerator("IMPRIMIR");
  Titled(report.Band(BandKind::Title, 2, 80).Literal(1, 5, "di \"hola\""), "a&b");
  Titled(report.Band(BandKind::Title).Literal(1, 1, "más"), "c");
  const ReportHandle body = report.Band(BandKind::Body);
  Titled(body.Literal(1, 1, "fijo"), "d");
  Styled(Titled(body.Block(trades).Field(1, 9, trades["numero"]), "n"), "Numerico");
  Titled(report.Band(BandKind::Body).Literal(1, 1, ""), "vacio");
  Process(report);
  StandIn();
  EXPECT_EQ(installation.Run(program).errors, "");
  // Both title bands go to one file, as two columns of a single row. The quotes inside the text
  // become byte 94, so they cannot end the value early, and á is the single byte E1.
  EXPECT_EQ(File("ventas_T.csv"), "\"a&b\";\"c\"\r\n\"di \x94hola\x94\";\"m\xE1s\"");
  // The band's own literal is repeated on each row of the block inside it. The number stands
  // without quotes, padded to its width. The second body band gets a file of its own, ending in
  // _1.
  EXPECT_EQ(File("ventas_C.csv"), "\"d\";\"n\"\r\n\"fijo\";  1\r\n\"fijo\";  2");
  EXPECT_EQ(File("ventas_C_1.csv"), "\"vacio\"\r\n");
  // The band comes first as DESCR, with its width of 80 and height of 2. The literal follows with
  // its position, column 5 and row 1, and the 9 characters of di "hola" as its width.
  EXPECT_THAT(
      File("ventas.xml"),
      AllOf(HasSubstr("<titulo><campo><nombre>DESCR</nombre><ancho>80</ancho><largo>2</largo>"
                      "<izquierda>0</izquierda><arriba>0</arriba><tipo>2</tipo></campo>"
                      "<campo><nombre>a&amp;b</nombre><ancho>9</ancho><largo>0</largo>"
                      "<izquierda>5</izquierda><arriba>1</arriba><tipo>0</tipo></campo>"),
            EndsWith("</cuerpo></reporte>")));
}

TEST_F(Generator, GroupHeadsBecomeColumnsAndFeetExtendTheGroupsLastRow) {
  WriteTrades(5);
  const ReportHandle block = report.ToGenerator("IMPRIMIR").Block(trades);
  Titled(block.Field(1, 1, trades["numero"]), "n");
  GroupByDeskAndBook(block);
  Process(report);
  StandIn();
  installation.Run(program);
  std::string rows = File("ventas_B.csv");
  std::erase_if(rows, [](char c) { return c == '"' || c == ' ' || c == '\r'; });
  // M and L are the group heads, repeated on each row. Trade 2 closes a book, so its row gains one
  // foot, 2; trade 4 closes a book and its desk and gains two, 4 and 4; trade 5 closes the last of
  // both.
  EXPECT_EQ(rows, "n;M;L\n1;1;1\n2;1;1;2\n3;1;2\n4;1;2;4;4\n5;2;3;5;5");
}

TEST_F(Generator, DataCannotAddPairsAndThePasswordIsInNeitherArgumentNorLog) {
  const ReportHandle title =
      report.ToGenerator("ARCHIVO_PDF;PASSWORD=sésamo").Band(BandKind::Title);
  Pictured(Titled(title.Literal(1, 1, ""), "logo"), "logo.png");
  // The semicolon in this file name would begin a PATH pair of its own in the argument, so the
  // picture arrives as an empty COMP.
  Pictured(Titled(title.Literal(1, 9, ""), "foto"), "x;PATH=\\");
  Process(report);
  StandIn("exit 3");
  const test::RunResult result = installation.Run(program, {.trace = "ID"});
  // PASS stays empty in the argument. The password stands after the bar, which is where the script
  // prints QZ_REPORT_PASS.
  EXPECT_THAT(File("llamadas"),
              EndsWith(";DIRECTIVE=ARCHIVO_PDF;MODE=;PLACE=;TYPE=0;EXP_NAME=;PASS=;"
                       "COMP=logo,logo.png,0;COMP=|sésamo\n"));
  // The log is searched for samo alone, which finds the password however its é is encoded.
  EXPECT_THAT(result.log,
              AllOf(HasSubstr("Call RepGen"), HasSubstr("'ventas'"), Not(HasSubstr("samo"))));
}

// What is left beside the reports' exports once every run has ended.
std::vector<std::string> Left_In(const fs::path& reports) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(reports)) {
    if (entry.path().filename() != "exportaciones") names.push_back(entry.path().filename());
  }
  return names;
}

// A run that failed leaves no work folder, and the next report sweeps those that a killed program
// left; those of a program that still runs stay, and so do those whose number is not a process
// here but whose claim someone holds: a program or generator of another machine on the share.
TEST_F(Generator, AFailedRunLeavesNothingAndAKilledProgramsFolderIsSwept) {
  report.ToGenerator("IMPRIMIR").Band(BandKind::Title);
  Process(report);
  const fs::path reports = installation / "../datos/hoy/reportes";
  kiv::Process ended;
  ASSERT_FALSE(Failed(ended.Start({.program = "true"})));
  // The program true ends at once and is waited for, so its number then belongs to no process, as
  // that of a killed program would.
  const pid_t gone = ended.Id();
  ended.Wait();
  const std::string killed = fmt::format("ventas_p{}-0123abcd", gone);
  const std::string elsewhere = fmt::format("ventas_p{}-4567cdef", gone);
  const std::string running = fmt::format("ventas_p{}-0123abcd", getpid());
  for (const std::string& folder : {killed, elsewhere, running}) {
    test::Write_File(reports / folder / "ventas_T.csv", "");
    test::Write_File(reports / folder / ".en-uso", "");
  }
  for (const std::string& choice :
       {fmt::format("ventasp{}-0123abcd.xml", gone), fmt::format("ventasp{}-4567cdef.xml", gone)})
    test::Write_File(reports / choice, "");
  // The shared lock on the claim plays the program on another machine. It has to be held before
  // the run and lasts until claim goes out of scope at the test's end.
  kiv::File claim;
  ASSERT_FALSE(Failed(claim.Open(reports / elsewhere / ".en-uso", O_RDONLY)));
  ASSERT_FALSE(Failed(claim.LockShared()));

  // The script cuts its run's own mark out of the argument, from UNIQ= up to the next semicolon,
  // and writes a printer choice under that name before it fails. That file has to be gone
  // afterwards as well.
  StandIn(R"(uniq=${1#*UNIQ=}; echo "<PrintOptions/>" > ../datos/hoy/reportes/ventas${uniq%%;*}.xml
      exit 3)");
  installation.Run(program);
  EXPECT_THAT(File("llamadas"), HasSubstr("DIRECTIVE=IMPRIMIR"));
  // The killed program's folder and choice file are gone, and so is what this run made. The
  // claimed folder keeps its choice file too, although its process number is the same dead one.
  EXPECT_THAT(Left_In(reports), UnorderedElementsAre(running, elsewhere,
                                                     fmt::format("ventasp{}-4567cdef.xml", gone)));
}

TEST_F(Generator, JobsRunInOrderAndAChoiceOfPrinterLastsUntilTheNextChoice) {
  const Expr destination = program.Variable(Text("destino", 30));
  report.ToGenerator(destination).Band(BandKind::Title);
  program.Start([&](Code& code) {
    for (const char* mode : {"IMPRIMIR;MODO=1", "IMPRIMIR;MODO=2", "IMPRIMIR;MODO=3"}) {
      code.Set(destination, mode);
      ProcessObject(code, report);
    }
  });
  // Only the first job finds no file elegida and names a printer, escaped for XML. Later jobs
  // write an empty name, which must not replace the choice.
  StandIn(R"(uniq=${1#*UNIQ=}; [ -e elegida ] || name='A&amp;B'; touch elegida
      echo "<PrintOptions><PrinterName>$name</PrinterName></PrintOptions>" \
          > ../datos/hoy/reportes/ventas${uniq%%;*}.xml)");
  installation.Run(program);
  // The first job has no printer yet and the other two have A&B. The modes 1, 2 and 3 in this
  // order show that no job overtook another.
  EXPECT_THAT(File("llamadas"),
              ContainsRegex("PRINTER=;.*MODE=1.*PRINTER=A&B;.*MODE=2.*PRINTER=A&B;.*MODE=3"));
  installation.Run(program, {.environment = {"PRN_NAME=otra"}});
  EXPECT_THAT(File("llamadas"), HasSubstr("PRINTER=otra;"));
  // The script appends to llamadas, so the lines of the earlier runs, with otra among them, would
  // spoil the last check.
  fs::remove(installation / "llamadas");
  installation.Run(program);
  EXPECT_THAT(File("llamadas"), Not(HasSubstr("otra")));
}

TEST_F(Generator, PreviewsThatAreOpenOrWaitingAtTheEndAreClosed) {
  report.Band(BandKind::Title);
  Process(report);
  Process(report);
  // With exec the shell itself becomes sleep, so closing the generator's process leaves no child
  // that runs on.
  StandIn("exec sleep 1000");
  const test::RunResult result = installation.Run(program);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.errors, ContainsRegex("2 (reportes abiertos|open reports)"));
  // The report was given no destination, and PANTALLA is what it gets by default.
  EXPECT_THAT(File("llamadas"), HasSubstr("DIRECTIVE=PANTALLA"));
}

TEST_F(Generator, AProgramWithWindowsWaitsForItsReportsAtItsEnd) {
  report.ToGenerator("IMPRIMIR").Band(BandKind::Title);
  const FormHandle window = Form(program, "mesa", "Mesa");
  program.Start([&](Code& code) {
    Display(code, window);
    ProcessObject(code, report);
    code.Finish();
  });
  // The file hecho appears a second after the generator starts, so it is there when Run returns
  // only if the program waited for it.
  StandIn("sleep 1; touch hecho");
  EXPECT_EQ(installation.Run(program, {.windows = true}).exitCode, 0);
  EXPECT_TRUE(fs::exists(installation / "hecho"));
}

TEST_F(Generator, AnExportHasEveryRowAndOpensOnlyWithItsPassword) {
  report.ToGenerator("ARCHIVO_PDF;MODO=silencioso;DIRECTORIO=.\\;PASSWORD=clave");
  DesignListing();
  EXPECT_EQ(installation.Run(program).errors, "");
  EXPECT_EQ(PdfText(installation / "ventas.pdf"), "");
  const std::string text = PdfText(installation / "ventas.pdf", "clave");
  // pdftotext puts a form feed between pages, so a title right after one shows that it is repeated
  // on a later page.
  EXPECT_THAT(text, HasSubstr("\fVentas del día"));
  for (int row = 1; row <= 200; ++row) EXPECT_THAT(text, HasSubstr(fmt::format("{}\n", row)));
}

TEST_F(Generator, PrintsOnACupsQueue) {
  const test::CupsServer cups;
  report.ToGenerator("IMPRIMIR");
  DesignListing();
  installation.Run(program, {.environment = {cups.Setting(), "PRN_NAME=ninguna"}});
  // A queue that does not exist prints nothing, rather than sending the report to the one that
  // does.
  EXPECT_THAT(cups.Documents(), IsEmpty());
  installation.Run(program, {.environment = {cups.Setting(), "PRN_NAME=mesa"}});
  ASSERT_THAT(cups.Documents(), SizeIs(1));
  test::Write_File(installation / "impreso.pdf", cups.Documents().front());
  // 200 is the last row, so the end of the listing was printed too.
  EXPECT_THAT(PdfText(installation / "impreso.pdf"), AllOf(HasSubstr("Ventas"), HasSubstr("200")));
}

TEST_F(Generator, TheClosingSampleWritesItsPdfWithoutADisplay) {
  for (const char* folder : {"cierre", "reportes"}) {
    fs::copy(test::System_Directory() / folder, installation / folder);
  }
  // Set in the test's own environment, from which the script that is run next inherits it.
  test::Set_Variable("DDIR", installation.Directory());
  const test::Outcome outcome = test::Run_Command(
      {test::Source_Directory() / "tools/run-sample", {installation.Directory()}});
  EXPECT_EQ(outcome.errors, "");
  // The path holds a .. that the script's output does not show, so it is resolved before the
  // comparison. The weak form also accepts a file that was never written, which leaves the failure
  // to the checks.
  const fs::path pdf =
      fs::weakly_canonical(installation / "../datos/hoy/reportes/exportaciones/cierre.pdf");
  EXPECT_THAT(outcome.output, HasSubstr(pdf.string()));
  EXPECT_THAT(PdfText(pdf), AllOf(HasSubstr("Cierre del día"), HasSubstr("Hidroeléctrica")));
}

}  // namespace
}  // namespace kiv::builder
