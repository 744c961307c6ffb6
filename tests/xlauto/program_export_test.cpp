// From a program's XL_ functions to the saved workbook.
#include <gmock/gmock.h>

#include "support/workbooks/workbooks.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::StartsWith;

// One red pixel.
const std::string kPicture =
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDATx\x9c"
    "c\xf8\xcf\xc0\0\0\x03\x01\x01\0\xc9\xfe\x92\xef\0\0\0\0IEND\xae"
    "B`\x82"s;

// Gives each test an installation and a program of its own, runs the export and reads the workbook
// back as facts. Export calls Define itself, so a test needs just one of the two. What the program
// printed stays in result_ for checks after the export.
class ProgramExport : public testing::Test {
 protected:
  // Puts the body between XlInicio and XlFin, so a test writes just the cells. The slash in the
  // first sheet's name does not survive: the workbook shows "Año 78".
  void Define(const Body& body) {
    program_.Start([&](Code& code) {
      code.Do(Builtin(Fn::XlInicio, {"Año 7/8;Sheet1"}));
      body(code);
      code.Do(Builtin(Fn::XlFin));
    });
  }

  // The extra settings go after those of Hidden_Export. The name asked for is book.xls, while the
  // file that is waited for and read is book.xlsx.
  test::SheetFacts Export(const Body& body, const std::vector<std::string>& settings = {}) {
    Define(body);
    test::RunOptions options = test::Hidden_Export("book.xls");
    options.environment.insert(options.environment.end(), settings.begin(), settings.end());
    // The bridge may outlive the program, and would be killed with it.
    const auto running = installation_.Start(program_, options);
    // Both conditions must hold before Finish: the file shows that the bridge has saved, and the
    // count of 0 that the queue's blocks are gone. A timeout counts as a failure but does not stop
    // here, so the program's errors are still reported.
    EXPECT_TRUE(
        test::Wait_Until([&] { return fs::exists(book_) && test::Shared_Block_Count() == 0; }));
    result_ = running->Finish();
    EXPECT_EQ(result_.errors, "");
    return test::Read_Workbook(book_);
  }

  test::Installation installation_;
  ProgramBuilder program_;
  test::RunResult result_;
  // Built from installation_, so it has to stay declared after it.
  const fs::path book_ = installation_ / "book.xlsx";
};

// Dates are read month first: 05/03/2020 is stored as 3 May, while B2, under dd/mm/yyyy, shows 31
// January as 31/01/2024. Under the format @ the text stays as typed, so 007 keeps its zeros and C2
// is not calculated.
TEST_F(ProgramExport, ValuesGetTheirTypesAndFormulasCalculate) {
  const test::SheetFacts sheet = Export([](Code& code) {
    Put_Cell(code, 1, 1, "1,234.50");
    // Row and column count from the last cell, here A1, so +1 and +0 give A2. The trailing minus
    // makes "0.5-" the number -0.5.
    code.Print(Builtin(Fn::XlCelda, {"+", 1, "+", 0, "0.5-"}));
    // For this formula in row 3, #F() comes out as 2, and the sum over A1:A2 is 1234.5 - 0.5 =
    // 1234.
    Put_Formula(code, 3, 1, "SUM(A1:A#F())");
    Put_Cell(code, 1, 2, "05/03/2020");
    Put_Cell(code, 2, 2, "=DATE(2024,01,31)");
    Format_Cells(code, "P(dd/mm/yyyy)");
    Put_Cell(code, 3, 2, "año €");
    Put_Cell(code, 1, 3, "007");
    Format_Cells(code, "P(@)");
    Put_Cell(code, 2, 3, "=TIME(1,2,3)");
    Format_Cells(code, "P(@)");
    Put_Cell(code, 3, 3, "=====");
    code.Print(Builtin(Fn::XlInicio, {""}));
  });
  // XlCelda answers 0; the second XlInicio, called while the first export is still open, answers
  // 1.
  EXPECT_THAT(result_.printed, ElementsAre("0", "1"));
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"sheets", "Año 78;Sheet1"},
                                                   {"A1", "n 1234.5"},
                                                   {"format A1", "#,##0.00"},
                                                   {"A2", "n -0.5"},
                                                   {"A3", "f =SUM(A1:A2)"},
                                                   {"B1", "d 2020-05-03 00:00:00"},
                                                   {"C1", "s 007"}}));
  // The facts give A3 as a formula; the CSV gives its result, and the other cells as their formats
  // display them.
  EXPECT_EQ(test::Read_File(test::Convert_Workbook(book_, "csv")),
            "\"1,234.50\",05/03/2020,007\n-0.5,31/01/2024,\"=TIME(1,2,3)\"\n1234,año €,=====\n");
}

TEST_F(ProgramExport, FormatsReachCellsRowsAndColumns) {
  test::Write_File(installation_ / "logo.png", kPicture);
  test::SheetFacts sheet = Export([](Code& code) {
    Put_Cell(code, 1, 1, "Title");
    // This range and the next overlap in B1. Once A1:C1 is formatted as well, the workbook holds a
    // single merged area.
    code.Do(Builtin(Fn::XlSetearRango, {1, 1, 1, 2}));
    Format_Cells(code, "E");
    code.Do(Builtin(Fn::XlSetearRango, {1, 2, 1, 3}));
    Format_Cells(code, "E");
    code.Do(Builtin(Fn::XlSetearRango, {1, 1, 1, 3}));
    Format_Cells(code, "BCM F{Arial} N(14)");
    Put_Cell(code, 2, 2, "12.5");
    Format_Cells(code, "R");
    code.Do(Builtin(Fn::XlSetearRango, {0, 2, 0, 0}));
    code.Do(Builtin(Fn::XlCaracterColumna, {"W(20)IL P(0.000)"}));
    code.Do(Builtin(Fn::XlSetearRango, {2, 0, 0, 0}));
    code.Do(Builtin(Fn::XlCaracterFila, {"H(30)U"}));
    code.Do(Builtin(Fn::XlSetearRango, {4, 3, 0, 0}));
    // Cell 4,3 ends with one picture: LOGO.PNG finds the file logo.png in spite of the case, and
    // the other two names add nothing.
    Format_Cells(code, "G(LOGO.PNG)G(missing.png)G(qconfig.cfg)");
    code.Do(Builtin(Fn::XlPropiedadesHoja, {"A"}));
    code.Do(Builtin(Fn::XlPropiedadesHoja, {"NOMBRE", "Totales"}));
    // This name is not taken, so the sheet keeps "Totales" from the call before.
    code.Do(Builtin(Fn::XlPropiedadesHoja, {"NOMBRE", "1st"}));
  });
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"sheets", "Totales;Sheet1"},
                                                   {"merges", "A1:C1"},
                                                   {"A1", "s Title"},
                                                   {"format B2", "0.000"},
                                                   {"width B", "20"},
                                                   {"height 2", "30"},
                                                   {"pictures", "4,3"}}));
  EXPECT_THAT(sheet["style A1"],
              StartsWith("bold wrap font=Arial size=14 across=center down=center"));
  // B2 collects formats from its own cell, its column and its row. The column's L comes after the
  // cell's R and wins, while the row's U joins the column's italics instead of replacing them.
  EXPECT_THAT(sheet["style B2"],
              AllOf(StartsWith("italic underline wrap"), HasSubstr("across=left")));
}

TEST_F(ProgramExport, ASpanishUsersFormatsAreSavedInInvariantForm) {
  const auto body = [](Code& code) {
    Put_Cell(code, 1, 1, "1,234.50");
    Put_Cell(code, 2, 1, "05/03/2020");
  };
  // The input is the same kind of text as for other users, and the file must hold the same format
  // codes, with the comma for thousands and the month first, whatever the user's own conventions
  // are.
  EXPECT_THAT(Export(body, test::Spanish_User()),
              IsSupersetOf(test::SheetFacts{
                  {"A1", "n 1234.5"}, {"format A1", "#,##0.00"}, {"format A2", "mm/dd/yyyy"}}));
}

TEST_F(ProgramExport, ALongExportCrossesBlocksAndLeavesNone) {
  const Expr row = program_.Variable(Int32("fila"));
  test::SheetFacts sheet =
      Export([&](Code& code) { code.For(row, 1, 6000, [&] { Put_Cell(code, row, 1, row); }); });
  for (int number = 1; number <= 6000; ++number) {
    // Each cell holds its own row number, so a record lost or repeated between two blocks shows at
    // the first wrong row, where the assertion stops the loop.
    ASSERT_EQ(sheet[fmt::format("A{}", number)], fmt::format("n {}", number));
  }
}

TEST_F(ProgramExport, ABridgeThatDiesDoesNotHoldTheProgram) {
  fs::remove(installation_ / "qzexcel");
  // /bin/false ends at once without reading anything, so the program fills its queue with nobody
  // at the other end. Run is used instead of Export, which would wait for a workbook that does not
  // come.
  fs::create_symlink("/bin/false", installation_ / "qzexcel");
  const Expr row = program_.Variable(Int32("fila"));
  Define([&](Code& code) { code.For(row, 1, 6000, [&] { Put_Cell(code, row, 1, row); }); });
  EXPECT_EQ(installation_.Run(program_, test::Hidden_Export("book.xls")).exitCode, 0);
  EXPECT_FALSE(fs::exists(book_));
  EXPECT_EQ(test::Shared_Block_Count(), 0);
}

TEST_F(ProgramExport, ABridgeThatStartsLateLosesNothingWhenTheProgramEnds) {
  // The link has to be read before it is removed, as the script below needs the real path.
  const fs::path real = fs::read_symlink(installation_ / "qzexcel");
  fs::remove(installation_ / "qzexcel");
  // The program has a single cell to write and is through with it long before the 4 seconds are
  // over. The exec then turns the shell into the bridge within the same process.
  test::Write_File(installation_ / "qzexcel",
                   fmt::format("#!/bin/sh\nsleep 4\nexec '{}'\n", real.string()));
  fs::permissions(installation_ / "qzexcel", fs::perms::owner_all);
  EXPECT_EQ(Export([](Code& code) { Put_Cell(code, 1, 1, "late"); })["A1"], "s late");
}

}  // namespace
}  // namespace kiv::builder
