// What a running report holds back, as its own procedures and fields see it.
#include "qz/base/text.h"
#include "qz/base/text_tokens.h"
#include "rz/report_fixture.h"
#include "support/children.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

class PendingRecords : public ReportFixture {
 protected:
  // Each as its rows that are not blank, parted by '|'.
  std::vector<std::string> Pages() const {
    const std::string output = test::Read_File(installation / "salida.txt");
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

  static Expr Pending() {
    return Builtin(Fn::RegistrosPendientes).As(UnsignedDecimal("pendientes", 2));
  }
};

// A record is held from being laid out until its page goes to the printer. A count of 0 shows
// blank.
TEST_F(PendingRecords, ArePutOnThePageAndNotPrintedYet) {
  Write(files.printers, {{3, "PRN"}, {6, "S"}, {7, "salida.txt"}, {8, "matriz"}});
  Write(files.models, {{3, "matriz"}, {51, "\\12"}});
  Write(files.formats, {{3, "REPORTE"}, {4, 6.1 / 6}, {5, 1}, {22, "S"}});
  WriteTrades(8);
  const ReportHandle report = Report(program, "listado").ToPrinter();
  const ReportHandle foot = report.Band(BandKind::PageFoot);
  foot.Literal(1, 1, "sigue");
  foot.Field(1, 7, Pending());
  const ReportHandle block = report.Block(trades);
  block.Field(1, 1, trades["numero"]);
  block.Field(1, 5, Pending());
  program.Start([&](Code& code) {
    code.Print(Builtin(Fn::RegistrosPendientes));
    ProcessObject(code, report);
    code.Print(Builtin(Fn::RegistrosPendientes));
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_EQ(result.errors, "");
  EXPECT_THAT(result.printed, ElementsAre("0", "0"));
  EXPECT_THAT(Pages(), ElementsAre("1|2 1|3 2|4 3|5 4|sigue 5", "6|7 1|8 2|sigue 3"));
}

// The generator is given the records only when the run has ended.
TEST_F(PendingRecords, AreAllThatTheGeneratorIsToBeGiven) {
  WriteTrades(3);
  ReportHandle report = Report(program, "ventas");
  report.ToGenerator("IMPRIMIR");
  const ReportHandle block = report.Block(trades);
  Titled(block.Field(1, 1, trades["numero"]), "n");
  Titled(block.Field(1, 5, Pending()), "p");
  Process(report);
  // The installation's own is the real generator's.
  fs::remove(installation / "repgen");
  test::Write_File(installation / "repgen",
                   "#!/bin/sh\ncp ../datos/hoy/reportes/ventas_*/ventas_B.csv .\n");
  fs::permissions(installation / "repgen", fs::perms::owner_all);
  EXPECT_EQ(installation.Run(program).errors, "");
  ASSERT_TRUE(test::Wait_Until([&] { return fs::exists(installation / "ventas_B.csv"); }));
  EXPECT_EQ(test::Read_File(installation / "ventas_B.csv"),
            "\"n\";\"p\"\r\n\"  1\";\"  \"\r\n\"  2\";\" 1\"\r\n\"  3\";\" 2\"");
}

}  // namespace
}  // namespace kiv::builder
