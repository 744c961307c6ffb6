// The export button of a table, from the click to the saved workbook.
#include "kiv/controls/block/table_fixture.h"
#include "kiv/dialogs/message_dialog.h"
#include "kiv/grid/extra_button.h"
#include "kiv/toolkit/loop.h"
#include "qz/base/language.h"
#include "rz/export_queue/export_writer.h"
#include "support/workbooks/workbooks.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;
using testing::IsSupersetOf;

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
      ASSERT_TRUE(t.app->WaitUntil([] { return Modal_Window() != WindowHandle::None; }));
      t.app->Press(answer);
    }
  }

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

  test::Installation installation_;
  OrderTable t;
  const fs::path book_ = installation_ / "ordenes.xls";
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
  EXPECT_EQ(test::Read_File(test::Convert_Workbook(workbook_, "csv")),
            "Ordenes del día,\nAAA,30\nBBB,10\nCCC,20\nTotal,\n");
}

TEST_F(TableExport, MarginsAndTheTitleComeFromTheProgramsEvent) {
  // REINTENTAR lets the export go on.
  t.table.OnKey(1538, [](Code& code) {
    for (const char* name : {"QZNUMLEFT", "QZNUMRIGHT", "QZWINDOWNAME"}) {
      code.Do(Builtin(Fn::AsignarVariable, {name, "1"}));
    }
    code.Do(Builtin(Fn::AsignarVariable, {"QZNUMTOP", "2"}));
    code.Emit(Opcode::Retry);
  });
  Start({"QZNUMLEFT=5"});
  Export("S");
  const test::SheetFacts sheet = Saved();
  EXPECT_THAT(
      sheet,
      IsSupersetOf(test::SheetFacts{
          {"A1", "s Ordenes"}, {"B4", "s Ordenes del día"}, {"B5", "s AAA"}, {"C5", "n 30"}}));
  EXPECT_EQ(sheet.at("width A"), sheet.at("width B"));
  EXPECT_EQ(sheet.at("width D"), sheet.at("width C"));
}

TEST_F(TableExport, ADeclinedExportWritesNothing) {
  Start();
  Export("N");
  t.app->Settle();
  EXPECT_EQ(test::Shared_Block_Count(), 0);
  EXPECT_FALSE(fs::exists(workbook_));
}

}  // namespace
}  // namespace kiv::builder
