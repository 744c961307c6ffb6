// The user chooses, orders and sizes a table's columns, and finds them so at the next start.

#include <QCheckBox>

#include "kiv/controls/block/grid_layout.h"
#include "kiv/dialogs/column_chooser.h"
#include "kiv/dialogs/dialog_buttons.h"
#include "kiv/grid/extra_button.h"
#include "support/children.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

// Drives a running table through changes of its visible columns, by the heading button, the
// chooser window and direct calls to the block, and compares the grid's headings, joined by bars,
// with what is expected. The mode that a test gives to ChoosesColumns decides what the button
// does: 0 opens the chooser, 1 does nothing, 2 switches between two sets of columns. An applied
// choice is stored under the block's storage name, and a later start of the same table reads it
// from there.
constexpr int kAllColumns = 1710;
constexpr int kDefaultColumns = 1709;

// The third column is Offered, so it exists in the definition but is missing from the headings
// until somebody adds it. Handlers are attached here, before Start.
struct ChoosingTable : OrderTable {
  explicit ChoosingTable(int mode) {
    table.ChoosesColumns(mode);
    Offered(table.Column("Nota d'oro", orders["papel"], 8));
    table.OnKey(kAllColumns, Printing("todas"));
    table.OnKey(kDefaultColumns, Printing("omision"));
  }

  void PressChooserButton() { app->Click(Grid().Button(GridButton::Columns)); }
  CSelectDlg* Chooser() const { return Find_Window<CSelectDlg>(Block().ChooserWindow()); }
  std::string StoredSelection() const {
    return Registry_Read_Bloque_Setting(Block().StorageName(), BloqueSetting::Select).value_or("");
  }
};

// The x decides which part of the row is hit, since one row holds several arrows: 8 adds, 18 moves
// up, and 5 short of the right edge removes. Check the list's count first, because the row must
// exist.
CItems& Clicked_Row(test::LiveProgram& app, CItems& list, int row, int x) {
  const QRect place = list.visualItemRect(list.item(row));
  app.Click(*list.viewport(), Point{x, place.center().y()});
  return list;
}

// Two presses give three lines of output: the default event also comes once at the start, before
// the first press.
TEST(BlockColumns, TheSwitchShowsAllColumnsThenTheDefaultOnes) {
  ChoosingTable t(2);
  t.Fill();
  t.Start();
  EXPECT_THAT(t.Headings(), ElementsAre("Papel|Monto"));
  t.PressChooserButton();
  EXPECT_THAT(t.Headings(), ElementsAre("Papel|Monto|Nota d'oro"));
  EXPECT_TRUE(t.Grid().Button(GridButton::Columns).IsAlternate());
  t.PressChooserButton();
  EXPECT_THAT(t.Headings(), ElementsAre("Papel|Monto"));
  EXPECT_THAT(t.app->Printed(), ElementsAre("omision", "todas", "omision"));
}

// Blanks are trimmed before captions are compared, so the first two added columns collide although
// their texts differ, and the second gets "(1)". The 258 leading blanks leave just "Tasa".
TEST(BlockColumns, CaptionsKeepInnerBlanksAndOneHeadingIsNumbered) {
  OrderTable t;
  t.table.Column("  Precio   neto ", t.orders["monto"], 8);
  t.table.Column("Precio   neto", t.orders["monto"], 8);
  t.table.Column(std::string(258, ' ') + "Tasa", t.orders["monto"], 8);
  t.Fill();
  t.Start();
  std::vector<std::string> captions;
  for (const GridColumn& column : t.Block().DefinitionColumns()) captions.push_back(column.caption);
  EXPECT_THAT(captions, ElementsAre("Papel", "Monto", "Precio   neto", "Precio   neto(1)", "Tasa"));
}

TEST(BlockColumns, WithoutAChooserTheButtonDoesNothing) {
  ChoosingTable t(1);
  t.Fill();
  t.Start();
  t.PressChooserButton();
  EXPECT_EQ(t.Chooser(), nullptr);
  EXPECT_THAT(t.Headings(), ElementsAre("Papel|Monto"));
}

TEST(BlockColumns, TheChooserAddsRemovesAndMovesAndTheLayoutComesBack) {
  ChoosingTable t(0);
  t.Fill();
  t.Start();
  t.PressChooserButton();
  CSelectDlg* chooser = t.Chooser();
  ASSERT_NE(chooser, nullptr);
  // A second press while the chooser is open must keep the same window, not make another with a
  // fresh selection.
  t.PressChooserButton();
  EXPECT_EQ(t.Chooser(), chooser) << "one at a time";
  ASSERT_EQ(chooser->AvailableList().count(), 3);
  EXPECT_EQ(chooser->AvailableList().item(2)->text(), "Nota d'oro");

  Clicked_Row(*t.app, chooser->AvailableList(), 2, 8);  // its add arrow
  ASSERT_EQ(chooser->SelectedList().count(), 3);
  t.app->Screenshot(*chooser, "column-chooser");
  CItems& selected = chooser->SelectedList();
  // The selection goes from Papel, Monto, Nota d'oro to Papel, Nota d'oro, Monto; removing row 0
  // then leaves Nota d'oro, Monto.
  Clicked_Row(*t.app, selected, 2, 18);  // up
  EXPECT_EQ(selected.item(1)->text(), "Nota d'oro");
  Clicked_Row(*t.app, selected, 0, selected.viewport()->width() - 5);  // remove
  ASSERT_EQ(selected.count(), 2);
  EXPECT_EQ(selected.item(0)->text(), "Nota d'oro");
  // These calls take positions in the definition, counted from 0: 1 is Monto and 2 is Nota d'oro.
  // Removing both empties the selection, which can't be applied. Adding them back yields Monto
  // before Nota d'oro, the order of the definition and not the one clicked together above.
  chooser->RemoveColumn(1);
  chooser->RemoveColumn(2);
  EXPECT_FALSE(chooser->CanApply());
  chooser->AddColumn(1);
  chooser->AddColumn(2);
  EXPECT_TRUE(chooser->CanApply());

  t.app->Click(*chooser->findChild<OurCButton*>());  // the first is Apply
  EXPECT_EQ(t.Chooser(), nullptr);
  EXPECT_THAT(t.Headings(), ElementsAre("Monto|Nota d'oro"));

  // The stored text is XML that any reader takes, although a name holds an apostrophe.
  const fs::path stored = fs::current_path() / "select.xml";
  test::Write_File(stored, t.StoredSelection());
  const test::Outcome check =
      test::Child({.program = "xmllint", .arguments = {"--noout", stored.string()}}).Finish();
  EXPECT_EQ(check.exitCode, 0) << check.errors;

  // The first run has to end before the second starts, so that the headings below can come from
  // the stored layout alone.
  t.app->Finish();
  t.app.reset();
  t.Start();
  EXPECT_THAT(t.Headings(), ElementsAre("Monto|Nota d'oro"));
}

TEST(BlockColumns, CancelKeepsTheColumnsAndWidthsResetOnRequest) {
  ChoosingTable t(0);
  t.Fill();
  t.Start();
  const int designed = t.Block().DefinitionColumns()[0].width;
  t.Block().SelectedColumns()[0].width = 5;
  t.Block().ApplyLayout(t.Block().SelectedColumns());
  // The grid shows a column one wider than the block's own width for it.
  EXPECT_EQ(t.Grid().ShownColumns()[0].width, 5 + 1);

  t.PressChooserButton();
  t.Chooser()->AddColumn(2);
  t.app->Do([&] { t.Chooser()->resize(600, 400); });
  // Closing the window counts as cancelling: the column added just before is dropped, while the
  // new window size is kept for the next opening.
  t.app->Do([&] { t.Chooser()->close(); });
  EXPECT_EQ(t.Chooser(), nullptr);
  EXPECT_THAT(t.Headings(), ElementsAre("Papel|Monto"));

  t.PressChooserButton();
  EXPECT_EQ(t.Chooser()->size(), QSize(600, 400)) << "the size it had";
  t.Chooser()->findChild<QCheckBox*>()->setChecked(true);
  t.Chooser()->Finish(ChooserEnd::ApplyWithDefaultWidths);
  t.app->Settle();
  EXPECT_EQ(t.Block().SelectedColumns()[0].width, designed);
  EXPECT_THAT(t.Headings(), ElementsAre("Papel|Monto"));
}

TEST(BlockColumns, AMovedColumnTakesItsSegmentAlong) {
  OrderTable t;
  const FileHandle trades =
      t.program.File(StorageKind::Memory, "operaciones", {ViewSpec{{Text("papel", 6)}}});
  const TableHandle beside = t.table.Beside(trades);
  beside.Column("Operado", trades["papel"], 8);
  beside.Column("Otra", trades["papel"], 8);
  t.Fill();
  t.Start();
  ASSERT_THAT(t.Headings(), ElementsAre("Papel|Monto|Operado|Otra"));
  // Otra is dragged but Operado goes with it, because both belong to the segment of the second
  // file, and they keep their order inside it.
  EXPECT_TRUE(t.Block().MoveColumn(3, 0));
  EXPECT_THAT(t.Headings(), ElementsAre("Operado|Otra|Papel|Monto"));
  // Indices follow the new order, so 2 is Papel and 3 is Monto, and now both ends lie in one
  // segment.
  EXPECT_TRUE(t.Block().MoveColumn(2, 3)) << "within a segment, one column";
  EXPECT_THAT(t.Headings(), ElementsAre("Operado|Otra|Monto|Papel"));
  EXPECT_FALSE(t.Block().MoveColumn(0, 9));
}

}  // namespace
}  // namespace kiv::builder
