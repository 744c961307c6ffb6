// The page engine, from built programs to the bytes that a printer gets.
#include "qz/base/text.h"
#include "qz/base/text_tokens.h"
#include "report_fixture.h"
#include "support/servers/cups.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using namespace testing;

class Printing : public ReportFixture {
 protected:
  void DefinePrinter(const char* kind = "S", const char* device = "salida.txt") {
    Write(files.printers, {{3, "PRN"}, {6, kind}, {7, device}, {8, "matriz"}});
  }

  // Ten columns wide. Each page ends in a form feed.
  void DefinePages(int rows) {
    Write(files.models, {{3, "matriz"}, {51, "\\12"}});
    Write(files.formats, {{3, "REPORTE"}, {4, (rows + 0.1) / 6}, {5, 1}, {22, "S"}});
  }

  std::string Output() const { return test::Read_File(installation / "salida.txt"); }

  // Each as its rows that are not blank, parted by '|'.
  std::vector<std::string> Pages() const {
    const std::string output = Output();
    std::vector<std::string> pages;
    for (const std::string_view page : Split_Text(Trim_Right(output, "\f"), '\f')) {
      std::vector<std::string> rows;
      for (const std::string_view row : Split_Text(page, '\n')) {
        if (!Trim_White(row).empty()) rows.push_back(Squeeze_Blanks(Trim_White(row)));
      }
      pages.push_back(fmt::format("{}", fmt::join(rows, "|")));
    }
    return pages;
  }

  void AddPageBands() {
    const ReportHandle title = report.Band(BandKind::PageTitle);
    title.Literal(1, 1, "p");
    title.Field(1, 3, Builtin(Fn::NumeroPagina).As(UnsignedDecimal("pagina", 2)));
    report.Band(BandKind::PageFoot).Literal(1, 1, "sigue");
    report.Band(BandKind::LastPageFoot).Literal(1, 1, "fin");
  }

  void RunCleanly(const test::RunOptions& options = {}) {
    const test::RunResult result = installation.Run(program, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_THAT(result.loggedErrors, IsEmpty());
  }

  ReportHandle report = Report(program, "listado").ToPrinter();
};

TEST_F(Printing, ABoundReportTakesAPageForEachRecordAndLeavesItsViewInPlace) {
  DefinePrinter();
  DefinePages(8);
  WriteTrades(3);
  report.BoundTo(trades);
  AddPageBands();
  report.Band(BandKind::Title).Literal(1, 1, "titulo");
  report.Band(BandKind::FirstPageTitle).Literal(1, 1, "primera");
  report.Band(BandKind::Foot).Literal(1, 1, "pie");
  report.Band(BandKind::Body).Field(1, 1, trades["numero"]);
  program.Start([&](Code& code) {
    code.Read(trades, trades.Key().Equal({2}));
    ProcessObject(code, report);
    code.Print(trades["numero"]);
  });
  EXPECT_THAT(installation.Run(program).printed, ElementsAre("2"));
  EXPECT_THAT(Pages(), ElementsAre("titulo|primera|1|sigue", "p 2|2|sigue", "p 3|3|pie|fin"));
}

TEST_F(Printing, GroupsEndOnTheirLastRecordAndBreakPagesWhereTheyMust) {
  DefinePrinter();
  DefinePages(8);
  WriteTrades(6);
  AddPageBands();
  const ReportHandle block = report.Block(trades);
  block.Field(1, 1, trades["numero"]);
  GroupByDeskAndBook(block);
  Process(report);
  RunCleanly();
  EXPECT_THAT(Pages(), ElementsAre("p 1|M 1|L 1|1|2|l 2|L 2|sigue", "p 2|3|4|l 4|m 4|M 2|L 3|sigue",
                                   "p 3|5|6|l 6|m 6|fin"));
}

TEST_F(Printing, SkippedRecordsTakeNoRow) {
  DefinePrinter();
  DefinePages(8);
  WriteTrades(6);
  const Body skipEven = [&](Code& code) {
    code.If(trades["numero"] % 2 == 0, [&] { code.Emit(Opcode::NextRecord, {U8(0)}); });
  };
  Before(report.Block(trades).Field(1, 1, trades["numero"]), Phase::Display, skipEven)
      .OnDefault(Phase::Display);
  Process(report);
  RunCleanly();
  EXPECT_THAT(Output(), StartsWith("  1       \r\n  3       \r\n  5       \r\n          \r\n"));
}

TEST_F(Printing, TheModelTurnsFormatsAndStylesIntoEscapes) {
  DefinePrinter();
  Write(files.models, {{3, "matriz"},
                       {4, "\\27@\\"},
                       {6, "<b>"},
                       {7, "</b>"},
                       {8, "<q>"},
                       {9, "</q>"},
                       {22, "<12>"},
                       {23, "</12>"},
                       {31, "<8>"},
                       {32, "</8>"},
                       {50, "["},
                       {51, "]"}});
  Write(files.formats, {{3, "listado"}, {4, 0.6}, {5, 1.1}, {8, 1}, {10, 1}, {14, "s"}, {22, "S"}});
  Write(files.styles, {{3, "listado"}, {4, "cuerpo"}, {22, 8}});
  Write(files.styles, {{3, "listado"}, {4, "fino"}, {21, 12}, {28, "S"}});
  const ReportHandle body = report.Band(BandKind::Body, 2);
  Styled(body.Literal(1, 2, "abcdef"), "fino");
  body.Literal(2, 1, "x");
  Process(report);
  RunCleanly();
  // Six cells of 12 cpi leave room for an eleventh, and two rows of 8 lpi for a third.
  EXPECT_EQ(Output(),
            "\x1b@\0<q>[\n\r<8>  <12><b>abcdef</12></b>    \r\n"
            " x         </8>\r\n           ]</q>"s);
}

TEST_F(Printing, WithoutAFormatThePageHas66RowsOf80AndTheDeviceIsAppendedTo) {
  DefinePrinter();
  report.Band(BandKind::Body);
  Process(report);
  Process(report);
  RunCleanly();
  const std::string page =
      fmt::format("{}", fmt::join(std::vector(66, std::string(80, ' ')), "\r\n"));
  EXPECT_EQ(Output(), page + page);
}

TEST_F(Printing, WhatCanNeverFitIsReportedOnceAndDoesNotBreakPagesForEver) {
  DefinePrinter();
  DefinePages(4);
  WriteTrades(2);
  report.Block(trades).Container().rowsPerRecord = 5;
  report.Band(BandKind::Foot, 5);
  report.Band(BandKind::PageTitle).Literal(1, 1, "cabe");
  Process(report);
  EXPECT_THAT(installation.Run(program).loggedErrors, ElementsAre(HasSubstr("bloque")));
  EXPECT_THAT(Pages(), AllOf(SizeIs(4), testing::Each(Eq("cabe"))));
}

TEST_F(Printing, APageWithoutRoomPrintsNothingAndDoesNotBlockTheNextReport) {
  DefinePrinter();
  DefinePages(2);
  Write(files.formats, {{3, "sello"}, {4, 0.1}, {5, 1}});
  report.Band(BandKind::Body).Literal(1, 1, "llega");
  Process(Report(program, "sello").ToPrinter(report.Container().output.Reader().U16()));
  Process(report);
  EXPECT_THAT(installation.Run(program).loggedErrors, SizeIs(1));
  EXPECT_THAT(Pages(), ElementsAre("llega"));
}

TEST_F(Printing, AProgramWithoutPrintersIsTold) {
  Process(report);
  EXPECT_THAT(installation.Run(program).loggedErrors, ElementsAre(HasSubstr("PRN")));
}

TEST_F(Printing, ALongJobArrivesAtACupsQueueUnchangedAndLeavesNoFile) {
  const test::CupsServer cups;
  DefinePrinter("W", test::CupsServer::kQueue);
  WriteTrades(132);
  report.Block(trades).Field(1, 1, trades["numero"]);
  Process(report);
  RunCleanly({.environment = {cups.Setting()}});

  std::string expected;
  for (int row = 1; row <= 3 * 66; ++row) {
    expected += fmt::format("{:>3}{:77}{}", row <= 132 ? std::to_string(row) : "", "",
                            row % 66 != 0 ? "\r\n" : "");
  }
  EXPECT_THAT(cups.Documents(), ElementsAre(expected));
  for (const fs::path& file : fs::directory_iterator(installation.Directory())) {
    EXPECT_THAT(file.filename(), Not(StartsWith("tmp")));
  }
}

TEST_F(Printing, AnUnknownQueueIsReported) {
  const test::CupsServer cups;
  DefinePrinter("W", "ninguna");
  report.Band(BandKind::Body);
  Process(report);
  EXPECT_THAT(installation.Run(program, {.environment = {cups.Setting()}}).log,
              ContainsRegex("(imprimir en|print on) ninguna"));
}

TEST_F(Printing, AMissingPortIsReportedAndNotCreated) {
  DefinePrinter("S", "LPT9");
  report.Band(BandKind::Body);
  Process(report);
  EXPECT_THAT(installation.Run(program).log, ContainsRegex("(imprimir en|print on) LPT9"));
  EXPECT_FALSE(fs::exists("/dev/lp8") || fs::exists(installation / "LPT9"));
}

TEST_F(Printing, ThePrintCommandReplacesTheSpooler) {
  DefinePrinter("W", "ninguna");
  Write(files.formats, {{3, "REPORTE"}, {4, 0.2}, {5, 0.4}, {21, "S"}});
  report.Band(BandKind::Body).Literal(1, 1, "hola");
  Process(report);
  test::Write_File(installation / "imprime",
                   "echo $1 $(cat $2) $3 $4 $5 > parte; mv parte salida.txt");
  const auto running =
      installation.Start(program, {.environment = {"QZPRINTCOMMAND=sh imprime %s %s %n %s 5%%"}});
  EXPECT_TRUE(test::Wait_Until([&] { return !Output().empty(); }));
  EXPECT_EQ(Output(), "landscape hola %n %s 5%\n");
  EXPECT_THAT(running->Finish().log, Not(HasSubstr("ninguna")));
  EXPECT_THAT(
      installation.Run(program, {.environment = {"QZPRINTCOMMAND=no-existe %s %s"}}).loggedErrors,
      ElementsAre(HasSubstr("could not be started")));
}

}  // namespace
}  // namespace kiv::builder
