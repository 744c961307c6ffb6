// A table's amounts reach the sheet as the numbers that the grid shows.
#include "builder/fields.h"
#include "kiv/controls/block/table_fixture.h"
#include "kiv/dialogs/message_dialog.h"
#include "kiv/grid/extra_button.h"
#include "kiv/toolkit/loop.h"
#include "qz/base/language.h"
#include "support/workbooks/workbooks.h"

namespace kiv::builder {
namespace {

using testing::IsSupersetOf;

// Amounts that the grid shows with the point and separators that the settings choose.
TEST(TableExportAmounts, KeepTheirValueWhateverSeparatorsThePicturesShow) {
  // Declared before the program so that it is destroyed after it; the workbook lies in its folder.
  const test::Installation installation;
  ProgramBuilder program;
  const FileHandle rates =
      program.File(StorageKind::Memory, "tasas",
                   {ViewSpec{{Text("papel", 4), Decimal("monto", 9, 2), Decimal("tasa", 7, 3)}}},
                   {Key("papel")});
  const FormHandle form = Form(program, "principal", "Tasas", 12, 50);
  const TableHandle table = Table(form, rates, 1, 1, 10, 46);
  table.Column("Papel", rates["papel"], 6);
  FieldHandle(table.Column("Monto", rates["monto"], 16)).Picture("9,999,999.00-");
  FieldHandle(table.Column("Tasa", rates["tasa"], 10)).Picture("9,999.999");
  // papel, monto, tasa
  const std::vector<std::array<std::string, 3>> rows{
      {"A", "1234.5", "1.5"}, {"B", "-1000000", "1234.567"}, {"C", "0.25", "12"}};
  program.Start([&](Code& code) {
    code.Open(rates);
    // papel is the key, so A, B and C come out in that order in rows 2, 3 and 4, below the
    // headings.
    for (const auto& [paper, amount, rate] : rows) code.Write(rates, {paper, amount, rate});
    code.Read(rates, First());
  });
  form.OpenAtStart();
  const fs::path workbook = installation / "tasas.xlsx";
  // The comma becomes the decimal sign and the point separates thousands, so 1234.5 stands in the
  // grid as 1.234,50 and yet must reach the sheet as 1234.5.
  test::LiveProgram app(installation, program,
                        {.arguments = {"QZ_NUM_SEPARATORS=,.", "QZ_EXCEL_HIDDEN=1",
                                       "QZ_EXCEL_SAVE_FILE=" + workbook.string()}});
  Set_Language(Language::Spanish);
  app.Click(app.Widget<C_VARGRD>(table).Button(GridButton::Export));
  // The key may be sent once the question is up; 'S' is its yes in Spanish, hence the language set
  // first.
  ASSERT_TRUE(app.WaitUntil([] { return Modal_Window() != WindowHandle::None; }));
  app.Press('S');
  ASSERT_TRUE(app.WaitUntil([&] { return fs::exists(workbook); }));
  // An n marks a number. The format follows the picture and not the settings: 9,999,999.00-
  // becomes #,##0.00, and 9,999.999 becomes ###0.000 without grouping. Facts beyond those listed
  // are not compared.
  EXPECT_THAT(test::Read_Workbook(workbook),
              IsSupersetOf(test::SheetFacts{{"B2", "n 1234.5"},
                                            {"format B2", "#,##0.00"},
                                            {"C2", "n 1.5"},
                                            {"format C2", "###0.000"},
                                            {"B3", "n -1000000"},
                                            {"C3", "n 1234.567"},
                                            {"B4", "n 0.25"},
                                            {"C4", "n 12"}}));
}

}  // namespace
}  // namespace kiv::builder
