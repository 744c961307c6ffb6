// The export button of a table, from the click to the saved workbook.
#include "builder/fields.h"
#include "builder/styles.h"
#include "kiv/controls/block/table_fixture.h"
#include "kiv/dialogs/message_dialog.h"
#include "kiv/grid/extra_button.h"
#include "kiv/toolkit/loop.h"
#include "qz/base/language.h"
#include "rz/export_queue/export_writer.h"
#include "support/workbooks/workbooks.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::IsSupersetOf;

// Drives an OrderTable with a title and a footer through its export button. A test first adds its
// key handlers and colours, then calls Start, which opens the program, then Export to click and
// answer, and at last Saved to wait for the workbook and read it.
class TableExport : public testing::Test {
 protected:
  TableExport() {
    t.Fill();
    BandCell(t.table.Title(), 1, 1, "Ordenes del día", 2);
    BandCell(t.table.Footer(), 1, 1, "Total");
  }

  void Start(std::vector<std::string> settings = {}) {
    settings.push_back("QZ_EXCEL_HIDDEN=1");
    settings.push_back("QZ_EXCEL_SAVE_FILE=" + book_.string());
    t.form.OpenAtStart();
    t.app.emplace(installation_, t.program, test::LiveOptions{.arguments = settings});
    Set_Language(Language::Spanish);
  }

  // Clicks the button and gives the answer to each question that follows.
  void Export(std::string_view answers) {
    t.app->Click(t.Grid().Button(GridButton::Export));
    for (const char answer : answers) {
      // Each key waits for its question. A failed ASSERT leaves Export but not the test that
      // called it, and it needs this method to return void.
      ASSERT_TRUE(t.app->WaitUntil([] { return Modal_Window() != WindowHandle::None; }));
      t.app->Press(answer);
    }
  }

  // Waits for two things in turn: the file, and then the release of the shared blocks, trying
  // XL_Release_Maps again before each count. Without a file it gives no facts and the reading is
  // skipped.
  test::SheetFacts Saved() {
    // The bridge saves through a temporary file, so a workbook that is there is whole.
    const bool saved = t.app->WaitUntil([&] { return fs::exists(workbook_); });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(t.app->WaitUntil([&] {
      t.app->Do([] { XL_Release_Maps(); });
      return test::Shared_Block_Count() == 0;
    })) << "the blocks of an export whose bridge has ended are released";
    return saved ? test::Read_Workbook(workbook_) : test::SheetFacts{};
  }

  // Stands before t, since members are destroyed in reverse order and the program must go before
  // the folder it runs in.
  test::Installation installation_;
  OrderTable t;
  const fs::path book_ = installation_ / "ordenes.xls";
  // The bridge replaces the ending asked for, .xls, with .xlsx.
  const fs::path workbook_ = installation_ / "ordenes.xlsx";
};

TEST_F(TableExport, WritesHeadingsRowsAndFootersAsTheGridShowsThem) {
  Start();
  Export("S");
  const test::SheetFacts sheet = Saved();
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"A1", "s Ordenes del día"},
                                                   {"merges", "A1:B1"},
                                                   {"A2", "s AAA"},
                                                   {"B2", "n 30"},
                                                   {"A4", "s CCC"},
                                                   {"B4", "n 20"},
                                                   {"A5", "s Total"}}));
  EXPECT_THAT(sheet.at("style A1"), HasSubstr("bold"));
  // The face that the grid is shown in, which the spreadsheet program finds too.
  EXPECT_THAT(sheet.at("style A2"), HasSubstr("font=Liberation Sans size=8"));
  // The title covers two columns and the footer fills one, so both lines end in a comma.
  EXPECT_EQ(test::Read_File(test::Convert_Workbook(workbook_, "csv")),
            "Ordenes del día,\nAAA,30\nBBB,10\nCCC,20\nTotal,\n");
}

TEST_F(TableExport, MarginsAndTheTitleComeFromTheProgramsEvent) {
  // REINTENTAR lets the export go on.
  t.table.OnKey(1538, [](Code& code) {
    // Three variables become 1 and the top margin 2: the window's title takes row 1, two rows stay
    // empty, and the table starts at B4 after one empty column.
    for (const char* name : {"QZNUMLEFT", "QZNUMRIGHT", "QZWINDOWNAME"}) {
      code.Do(Builtin(Fn::AsignarVariable, {name, "1"}));
    }
    code.Do(Builtin(Fn::AsignarVariable, {"QZNUMTOP", "2"}));
    code.Emit(Opcode::Retry);
  });
  // The 5 given at the start loses to the 1 that the event sets; otherwise the table would begin
  // in column F.
  Start({"QZNUMLEFT=5", "QZ_LOG_EXCEL=TRUE"});
  Export("S");
  const test::SheetFacts sheet = Saved();
  EXPECT_THAT(
      sheet,
      IsSupersetOf(test::SheetFacts{
          {"A1", "s Ordenes"}, {"B4", "s Ordenes del día"}, {"B5", "s AAA"}, {"C5", "n 30"}}));
  // Empty margin columns take the width of the table's column beside them.
  EXPECT_EQ(sheet.at("width A"), sheet.at("width B"));
  EXPECT_EQ(sheet.at("width D"), sheet.at("width C"));
  EXPECT_THAT(t.app->Log(), AllOf(HasSubstr("XL: Envio de datos a excel: Inicio"),
                                  HasSubstr("excel: Cabecera/Pie, siguiente columna"),
                                  HasSubstr("XL: Envio de datos a excel: Cuerpo, siguiente fila"),
                                  HasSubstr("XL: Fin de Envio de datos a excel")));
}

TEST_F(TableExport, RowsStopAtTheLastRowOfTheQueue) {
  t.table.OnKey(1538, [](Code& code) {
    // After 65533 empty rows the title falls in row 65534 and AAA in 65535; BBB would need 65536,
    // which no longer fits in sixteen bits.
    code.Do(Builtin(Fn::AsignarVariable, {"QZNUMTOP", "65533"}));
    code.Emit(Opcode::Retry);
  });
  Start();
  Export("S");
  const test::SheetFacts sheet = Saved();
  EXPECT_THAT(sheet,
              IsSupersetOf(test::SheetFacts{{"A65534", "s Ordenes del día"}, {"A65535", "s AAA"}}));
  EXPECT_FALSE(sheet.contains("A1")) << "nothing wraps round to the top of the sheet";
  EXPECT_THAT(t.app->LoggedErrors(), Contains(HasSubstr("XL: Error al poner dato de celda")));
}

TEST_F(TableExport, AnotherExportIsLeftToRunWhileItsBridgeLives) {
  t.form.OnKey(VK_F2, [](Code& code) { code.Do(Builtin(Fn::XlInicio, {"Otra"})); });
  t.form.OnKey(VK_F3, [](Code& code) { code.Do(Builtin(Fn::XlFin)); });
  Start();
  // Starts an export with no cells from the program itself, so that its bridge is alive when the
  // button is used.
  t.app->Press(VK_F2);
  Export("S");
  ASSERT_TRUE(t.app->WaitUntil([] { return Modal_Window() != WindowHandle::None; }));
  t.app->Press(VK_RETURN);
  EXPECT_TRUE(XL_Bridge_Is_Running()) << "the earlier export goes on";
  t.app->Press(VK_F3);
  // F3 ended the first export, so its workbook is saved. Equality, not a superset, is asked for:
  // one cell of the table would break it.
  EXPECT_EQ(Saved(), (test::SheetFacts{{"merges", ""}, {"pictures", ""}, {"sheets", "Otra"}}))
      << "the table went nowhere";
}

TEST_F(TableExport, AnExportWhoseBridgeHasEndedNoLongerBlocksTheNext) {
  fs::remove(installation_ / "qzexcel");
  // Stands in for the bridge: it starts well and ends at once without taking anything from the
  // queue.
  test::Write_File(installation_ / "qzexcel", "#!/bin/sh\nexit 0\n");
  fs::permissions(installation_ / "qzexcel", fs::perms::owner_all);
  t.form.OnKey(VK_F2, [](Code& code) { code.Print(Builtin(Fn::XlInicio, {"Otra"})); });
  Start();
  t.app->Press(VK_F2);
  // The table's export has to meet a bridge that has already ended, so its end is awaited first.
  ASSERT_TRUE(t.app->WaitUntil([] { return !XL_Bridge_Is_Running(); }));
  Export("S");
  ASSERT_TRUE(t.app->WaitUntil([] { return Modal_Window() != WindowHandle::None; }));
  t.app->Press(VK_RETURN);
  t.app->Press(VK_F2);
  // XlInicio answers 0 both times: for the export left behind, and for the one begun after the
  // table's message was closed.
  EXPECT_THAT(t.app->TakePrinted(), ElementsAre("0", "0")) << "the abandoned export was ended";
}

TEST_F(TableExport, CellsTakeTheirOwnColoursWhenAsked) {
  Coloured(t.paper, {RawColour(RgbValue(255, 0, 0)), RawColour(RgbValue(0, 0, 255))});
  Start({"QZ_COLOR_EXCEL=S"});
  Export("S");
  const test::SheetFacts sheet = Saved();
  // Red ink on blue paper goes with the column of t.paper; column B has no colours of its own.
  EXPECT_THAT(sheet.at("style A2"), HasSubstr("ink=FF0000 paper=0000FF"));
  EXPECT_THAT(sheet.at("style B2"), HasSubstr("ink=None"));
}

TEST_F(TableExport, ADeclinedExportWritesNothing) {
  Start();
  Export("N");
  // Absence cannot be waited for, so the program is left to finish what it has pending before the
  // checks.
  t.app->Settle();
  EXPECT_EQ(test::Shared_Block_Count(), 0);
  EXPECT_FALSE(fs::exists(workbook_));
}

}  // namespace
}  // namespace kiv::builder

namespace kiv::builder {
namespace {

// A table of dates, grouped amounts and a total that spans its row, exported with the settings.
// Answers the saved file, which is named "ventas" with the bridge's extension.
fs::path Export_Sales(const test::Installation& installation, std::vector<std::string> settings) {
  ProgramBuilder program;
  const FileHandle sales = program.File(
      StorageKind::Memory, "ventas",
      {ViewSpec{{Text("papel", 8), Decimal("monto", 9, 2), Date("fecha")}}}, {Key("papel")});
  const FormHandle form = Form(program, "principal", "Ventas", 12, 50);
  const TableHandle table = Table(form, sales, 1, 1, 10, 46);
  table.Column("Papel", sales["papel"], 10);
  FieldHandle(table.Column("Monto", sales["monto"], 14)).Picture("9,999,999.00");
  table.Column("Fecha", sales["fecha"], 12);
  program.Start([&](Code& code) {
    code.Open(sales);
    code.Write(sales, {"AAA", "1234.5", DateValue("20240131")});
    // The caret and tilde are marks and not text: the cell shows TOTAL across the row, and the 0
    // and the date of this record do not reach the sheet.
    code.Write(sales, {"^~TOTAL", 0, DateValue("20240201")});
    code.Read(sales, First());
  });
  form.OpenAtStart();
  settings.push_back("QZ_EXCEL_HIDDEN=1");
  settings.push_back("QZ_EXCEL_SAVE_FILE=" + (installation / "ventas.xls").string());
  test::LiveProgram app(installation, program, {.arguments = settings});
  Set_Language(Language::Spanish);
  app.Click(app.Widget<C_VARGRD>(table).Button(GridButton::Export));
  EXPECT_TRUE(app.WaitUntil([] { return Modal_Window() != WindowHandle::None; }));
  app.Press('S');
  const std::array saved{installation / "ventas.xlsx", installation / "ventas.ods"};
  // Run anew at each wait, since the ending depends on the settings: .ods with QZ_USE_CALC=1,
  // otherwise .xlsx.
  const auto found = [&] {
    return std::ranges::find_if(saved, [](auto& f) { return fs::exists(f); });
  };
  EXPECT_TRUE(app.WaitUntil([&] { return found() != saved.end(); }));
  // An empty path stands for no file, which the callers' check of the name turns into a failure.
  return found() != saved.end() ? *found() : fs::path();
}

// The amount is quoted as its thousands separator is also the separator of the fields.
constexpr std::string_view kSalesAsText =
    "Papel,Monto,Fecha\nAAA,\"1,234.50\",31/01/2024\nTOTAL,,\n";

TEST(TableExportCells, DatesGroupedNumbersAndWholeRowsKeepTheirMeaning) {
  const test::Installation installation;
  const fs::path workbook = Export_Sales(installation, {});
  ASSERT_EQ(workbook.filename(), "ventas.xlsx");
  const test::SheetFacts sheet = test::Read_Workbook(workbook);
  EXPECT_THAT(sheet, IsSupersetOf(test::SheetFacts{{"A2", "s AAA"},
                                                   {"B2", "n 1234.5"},
                                                   {"format B2", "#,##0.00"},
                                                   {"C2", "f =DATE(2024,01,31)"},
                                                   {"format C2", "dd/mm/yyyy"},
                                                   {"A3", "s TOTAL"},
                                                   {"merges", "A3:C3"}}));
  EXPECT_THAT(sheet.at("style A3"), HasSubstr("across=center"))
      << "a caret and a tilde centre the cell";
  EXPECT_EQ(test::Read_File(test::Convert_Workbook(workbook, "csv")), kSalesAsText);
}

TEST(TableExportCells, TheOfficeSuiteGetsTheSameCells) {
  const test::Installation installation;
  // TMPDIR must name a folder that is there before the program starts.
  fs::create_directory(installation / "temporary");
  const fs::path workbook = Export_Sales(
      installation, {"QZ_USE_CALC=1", "TMPDIR=" + (installation / "temporary").string()});
  ASSERT_EQ(workbook.filename(), "ventas.ods");
  EXPECT_EQ(test::Read_File(test::Convert_Workbook(workbook, "csv")), kSalesAsText);
}

}  // namespace
}  // namespace kiv::builder
