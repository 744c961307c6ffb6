// A table's cells reach the sheet as the grid shows them.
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

using Rows = std::vector<std::vector<Expr>>;

// A table of a text and two amounts, their records written in this order, exported to a workbook.
test::SheetFacts Exported(const Items& fields, std::array<std::string_view, 2> pictures,
                          const Rows& rows, const std::string& setting) {
  const test::Installation installation;
  ProgramBuilder program;
  const FileHandle papers =
      program.File(StorageKind::Memory, "papeles", {ViewSpec{fields}}, {Key("clave")});
  const FormHandle form = Form(program, "principal", "Papeles", 12, 60);
  const TableHandle table = Table(form, papers, 1, 1, 10, 56);
  table.Column("Clave", papers["clave"], 4);
  table.Column("Texto", papers["texto"], 12);
  for (const int at : {0, 1}) {
    const std::string& name = fields[2 + at].name;
    const FieldHandle column(table.Column(name, papers[name], 16));
    if (!pictures[at].empty()) column.Picture(std::string(pictures[at]));
  }
  program.Start([&](Code& code) {
    code.Open(papers);
    for (size_t row = 0; row < rows.size(); ++row) {
      Exprs values{static_cast<int>(row)};
      values.insert(values.end(), rows[row].begin(), rows[row].end());
      code.Write(papers, values);
    }
    code.Read(papers, First());
  });
  form.OpenAtStart();
  const fs::path workbook = installation / "papeles.xlsx";
  test::LiveProgram app(
      installation, program,
      {.arguments = {setting, "QZ_EXCEL_HIDDEN=1", "QZ_EXCEL_SAVE_FILE=" + workbook.string()}});
  Set_Language(Language::Spanish);
  app.Click(app.Widget<C_VARGRD>(table).Button(GridButton::Export));
  EXPECT_TRUE(app.WaitUntil([] { return Modal_Window() != WindowHandle::None; }));
  app.Press('S');
  EXPECT_TRUE(app.WaitUntil([&] { return fs::exists(workbook); }));
  return fs::exists(workbook) ? test::Read_Workbook(workbook) : test::SheetFacts{};
}

// Amounts that the grid shows with the point and separators that the settings choose.
TEST(TableExportAmounts, KeepTheirValueWhateverSeparatorsThePicturesShow) {
  const test::SheetFacts sheet =
      Exported({Int16("clave"), Text("texto", 4), Decimal("monto", 9, 2), Decimal("tasa", 7, 3)},
               {"9,999,999.00-", "9,999.999"},
               {{"A", "1234.5", "1.5"}, {"B", "-1000000", "1234.567"}, {"C", "0.25", "12"}},
               "QZ_NUM_SEPARATORS=,.");
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"C2", "n 1234.5"},
                                                   {"format C2", "#,##0.00"},
                                                   {"D2", "n 1.5"},
                                                   {"format D2", "###0.000"},
                                                   {"C3", "n -1000000"},
                                                   {"D3", "n 1234.567"},
                                                   {"C4", "n 0.25"},
                                                   {"D4", "n 12"}}));
}

// The grid keeps only the first characters of a long value; the amount that it shows is whole.
TEST(TableExportAmounts, OfMoreDigitsThanTheGridKeepsKeepTheirCents) {
  const test::SheetFacts sheet =
      Exported({Int16("clave"), Text("texto", 4), Decimal("monto", 15, 2), Decimal("tasa", 7, 3)},
               {"999,999,999,999.99-", ""}, {{"A", "-123456789012.34", "1"}}, "QZ_LOG_EXCEL=");
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"C2", "n -123456789012.34"}}));
}

// A code that the grid shows with its leading zeros stays as it is; a text that is a number is one.
TEST(TableExportTexts, KeepTheLeadingZerosOfACode) {
  const test::SheetFacts sheet = Exported(
      {Int16("clave"), Text("texto", 10), Decimal("monto", 9, 2), Decimal("tasa", 7, 3)}, {},
      {{"007", 0, 0}, {"0012,50", 0, 0}, {"0.5", 0, 0}, {"0", 0, 0}, {"1,234.50", 0, 0}},
      "QZ_LOG_EXCEL=");
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"B2", "s 007"},
                                                   {"format B2", "@"},
                                                   {"B3", "s 0012,50"},
                                                   {"B4", "n 0.5"},
                                                   {"B5", "n 0"},
                                                   {"B6", "n 1234.5"}}));
}

// QZ_DATE_PIC=USA shows a picture's month where it has the day, and the sheet shows it so too.
TEST(TableExportDates, ShowDayAndMonthInTheGridsOrder) {
  const test::SheetFacts sheet = Exported(
      {Int16("clave"), Text("texto", 4), Date("fecha"), Date("vence")}, {"dd/MM/YYYY", "DD-MMM-YY"},
      {{"A", DateValue("20200305"), DateValue("20241231")}}, "QZ_DATE_PIC=USA");
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"C2", "f =DATE(2020,03,05)"},
                                                   {"format C2", "mm/DD/yyyy"},
                                                   {"D2", "f =DATE(2024,12,31)"},
                                                   {"format D2", "DD-MMM-yy"}}));
}

// A picture's quoted text is shown as it is, whatever letters it holds: the day and month are
// swapped all the same.
TEST(TableExportDates, ShowDayAndMonthInTheGridsOrderBesideAQuotedText) {
  const test::SheetFacts sheet =
      Exported({Int16("clave"), Text("texto", 4), Date("fecha"), Date("vence")},
               {"[Pago el dia ]DD/MM/YYYY", "DD/MM/YY[ mdm]"},
               {{"A", DateValue("20200305"), DateValue("20241231")}}, "QZ_DATE_PIC=USA");
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"C2", "f =DATE(2020,03,05)"},
                                                   {"format C2", "[Pago el dia ]MM/DD/yyyy"},
                                                   {"D2", "f =DATE(2024,12,31)"},
                                                   {"format D2", "MM/DD/yy[ mdm]"}}));
}

// A picture that shows no sign, and zero as blanks, with a blank between the thousands.
TEST(TableExportAmounts, KeepTheirValueWhenBlanksSeparateTheThousands) {
  const test::SheetFacts sheet =
      Exported({Int16("clave"), Text("texto", 4), Decimal("monto", 9, 2), Decimal("tasa", 7, 3)},
               {"9,999.99", ""}, {{"A", "1234.56", "1"}, {"B", "0", "1"}, {"C", "-1", "1"}},
               "QZ_NUM_SEPARATORS=, ");
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{
                         {"C2", "n 1234.56"}, {"format C2", "#,##0.00"}, {"C4", "n -1"}}));
  EXPECT_FALSE(sheet.contains("C3")) << sheet.at("C3") << " for the blanks of a zero";
}

// A credit shows its sign as CR, DB or parentheses, and an amount its currency, "S/." at first.
TEST(TableExportAmounts, KeepTheSignAndLeaveTheCurrencyThatThePictureShows) {
  const test::SheetFacts sheet = Exported(
      {Int16("clave"), Text("texto", 4), Decimal("monto", 7, 2), Decimal("saldo", 7, 2)},
      {"$9(3),999.00CR", "(9,999.00)"},
      {{"A", "-1234", "-1234.5"}, {"B", "1234", "1234.5"}, {"C", "-0.5", "0"}}, "QZ_LOG_EXCEL=");
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"C2", "n -1234"},
                                                   {"format C2", "#,##0.00"},
                                                   {"D2", "n -1234.5"},
                                                   {"C3", "n 1234"},
                                                   {"D3", "n 1234.5"},
                                                   {"C4", "n -0.5"},
                                                   {"D4", "n 0"}}));
}

// A date's own picture, which its file gives it, shows it day first whatever the user's date order.
TEST(TableExportDates, ShowTheirOwnPicturesOrder) {
  const test::SheetFacts sheet = Exported(
      {Int16("clave"), Text("texto", 4), Date("fecha").Picture("DD/MM/YYYY"), Date("vence")}, {},
      {{"A", DateValue("20200305"), DateValue("20200305")},
       {"B", DateValue("20240131"), DateValue("20240131")}},
      "LC_ALL=C");
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"C2", "f =DATE(2020,03,05)"},
                                                   {"format C2", "dd/mm/yyyy"},
                                                   {"C3", "f =DATE(2024,01,31)"},
                                                   {"format C3", "dd/mm/yyyy"}}));
}

// Under QZ_DATE_PIC=USA the grid shows a month's name after the day still.
TEST(TableExportDates, ShowTheirOwnPicturesOrderWhenTheMonthGoesFirst) {
  const test::SheetFacts sheet =
      Exported({Int16("clave"), Text("texto", 4), Date("fecha").Picture("DD-MMM-YY"),
                Date("vence").Picture("DD/MM/YYYY")},
               {}, {{"A", DateValue("20200305"), DateValue("20200305")}}, "QZ_DATE_PIC=USA");
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"C2", "f =DATE(2020,03,05)"},
                                                   {"format C2", "dd/mmm/yy"},
                                                   {"D2", "f =DATE(2020,03,05)"},
                                                   {"format D2", "mm/dd/yyyy"}}));
}

// A number too wide for its picture, which the grid shows as the picture itself or as its last
// digits, keeps its value.
TEST(TableExportAmounts, TooWideForTheirPictureKeepTheirValue) {
  const test::SheetFacts sheet = Exported(
      {Int16("clave"), Text("texto", 4), Decimal("monto", 9, 2),
       Decimal("saldo", 7).Picture("$9(3)CR")},
      {"*,***.99", ""}, {{"A", "123456.78", "12345"}, {"B", "-1234.5", "-12"}}, "QZ_LOG_EXCEL=");
  // The second picture is the file's own.
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"C2", "n 123456.78"},
                                                   {"format C2", "#,##0.00"},
                                                   {"D2", "n 12345"},
                                                   {"C3", "n -1234.5"},
                                                   {"D3", "n -12"}}));
}

}  // namespace
}  // namespace kiv::builder
