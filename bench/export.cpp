// 200,000 cells from a program to a saved workbook, against writing them straight into one.
#include <xlsxwriter.h>

#include "support/figure.h"
#include "support/workbooks/workbooks.h"

namespace kiv::builder {
namespace {

// Times a program that exports 20,000 rows of ten cells against libxlsxwriter called directly with
// the same values. The exporting program runs as its own process, so its start and its wait for
// the saved file count in its time. The files left by the last rounds are then read back and must
// be equal.
constexpr int kRows = 20'000;
constexpr int kPairsOfColumns = 5;  // a number and a text
constexpr const char* kText = "Bono del Tesoro";
constexpr double kLimit = 3;

void Write_Directly(const fs::path& file) {
  lxw_workbook* book = workbook_new(file.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* whole = workbook_add_format(book);
  format_set_num_format(whole, "###0");
  for (int row = 0; row < kRows; ++row) {
    for (int pair = 0; pair < kPairsOfColumns; ++pair) {
      // The library counts rows and columns from 0, while the program's cells count from 1. Row 0
      // here therefore holds the value 1, as row 1 does there.
      worksheet_write_number(sheet, row, 2 * pair, row + 1, whole);
      worksheet_write_string(sheet, row, 2 * pair + 1, kText, nullptr);
    }
  }
  // Closing writes the file and also frees the workbook with its sheet and format, so none of them
  // may be used afterwards.
  bench::Require(workbook_close(book) == LXW_NO_ERROR, "the reference workbook is written");
}

int Measure() {
  const test::PrivateUser user;
  test::Installation installation;
  ProgramBuilder program;
  const Expr row = program.Variable(Int32("fila"));
  program.Start([&](Code& code) {
    code.Do(Builtin(Fn::XlInicio, {""}));
    code.For(row, 1, kRows, [&] {
      for (int pair = 0; pair < kPairsOfColumns; ++pair) {
        Put_Cell(code, row, 2 * pair + 1, row);
        Put_Cell(code, row, 2 * pair + 2, kText);
      }
    });
    code.Do(Builtin(Fn::XlFin));
  });

  const fs::path exported = installation / "exported.xlsx";
  const auto exportFromProgram = [&] {
    // A file from the round before would satisfy the wait below at once and hide an export that
    // failed.
    fs::remove(exported);
    const auto running = installation.Start(program, test::Hidden_Export(exported));
    running->Handle().Wait();
    bench::Require(test::Wait_Until([&] { return fs::exists(exported); }), "the export is saved");
  };
  const double ratio = bench::Ratio(exportFromProgram, [] { Write_Directly("direct.xlsx"); });
  bench::Require(test::Read_Workbook(exported) == test::Read_Workbook("direct.xlsx"),
                 "both workbooks hold the same");
  return bench::Report("export", ratio, kLimit);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure(); }
