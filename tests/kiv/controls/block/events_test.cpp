// What the user does in a table reaches the program, and its file.

#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "builder/styles.h"
#include "db/file_layer.h"
#include "kiv/controls/block/block_list.h"
#include "kiv/forms/ventana.h"
#include "kiv/toolkit/message_numbers.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/window_services/control_services.h"
#include "qz/interpreter/phases.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

// Sends keys, clicks and messages to a running table and checks which handler gets them, what
// reaches the file and how the cells look. Handlers print words, so the printed list shows both
// the receiver and the order. The tests attach handlers before the start, then act through the
// live program and read the grid back. Tests that need a control from outside use this label, and
// editing tests begin a phase on the form before typing.
constexpr uint16_t kLabel = 7;

// Just a change of record is told. Right changes the column, and the click on row 1 lands on the
// record that Down had already reached, so both stay silent.
TEST(BlockEvents, AMoveToAnotherRecordIsToldOnce) {
  OrderTable t;
  t.Fill();
  t.table.OnKey(kEventSelectionChange, t.PrintingPaper());
  t.Start();
  EXPECT_THAT(t.app->TakePrinted(), ElementsAre("AAA"));
  t.app->Press(VK_RIGHT);
  t.app->Press(VK_DOWN);
  t.Click(0, 1);
  t.Click(0, 2);
  EXPECT_THAT(t.app->TakePrinted(), ElementsAre("BBB", "CCC"));
}

// Return without a handler becomes a double click on the current cell, and Shift+F10 and
// Alt+Return both become a right button release. F2 goes to the paper column first; after Right
// the amount column has no F2 handler, nor has the table, so the form gets it.
TEST(BlockEvents, KeysFallBackToClicksAndGoFromColumnToForm) {
  OrderTable t;
  t.Fill();
  t.paper.OnKey(WM_LBUTTONDBLCLK, t.PrintingPaper()).OnKey(VK_F2, t.Printing("columna"));
  t.table.OnKey(WM_RBUTTONUP, t.Printing("menu"));
  t.form.OnKey(VK_F2, t.Printing("ventana"));
  t.Start();
  t.app->Press(VK_RETURN);
  t.app->DoubleClick(t.Grid(), Middle_Of(t.Grid(), 0, 2));
  t.app->Press(VK_F10, test::kShift);
  t.app->Press(VK_RETURN, test::kAlt);
  t.app->Press(VK_F2);
  t.app->Press(VK_RIGHT);
  t.app->Press(VK_F2);
  EXPECT_THAT(t.app->Printed(), ElementsAre("AAA", "CCC", "menu", "menu", "columna", "ventana"));
}

TEST(BlockEvents, AHeadingClickReachesItsItemPlainAndTheBlockMarked) {
  OrderTable t;
  t.Fill();
  const FormHandle title = t.table.Title(2);
  // This item spans two columns, so both cells of row -2 read "Orden" and a click in column 1
  // still reaches it. It gets the plain click, while "Monto" below has no handler and its click
  // goes to the table with the heading base added.
  BandCell(title, 1, 1, "Orden", 2).OnKey(kEventClick, t.Printing("titulo"));
  BandCell(title, 2, 1, "Papel");
  BandCell(title, 2, 2, "Monto");
  t.table.OnKey(kHeadingEventBase + kEventClick, t.Printing("tabla"));
  t.Start();
  EXPECT_EQ(Row_Text(t.Grid(), -2), "Orden|Orden");
  t.Click(1, -2);
  t.Click(1, -1);
  EXPECT_THAT(t.app->Printed(), ElementsAre("titulo", "tabla"));
}

TEST(BlockEvents, AHandlerMayCloseTheFormAndEscapeDoes) {
  for (const bool byClick : {true, false}) {
    OrderTable t;
    t.Fill();
    Form(t.program, "fondo", "Fondo").OpenAtStart();
    // The form closes from within the handling of its own table's button press, so code that runs
    // after the handler can't count on an open form.
    t.table.OnKey(WM_LBUTTONDOWN, [&](Code& code) { CloseForm(code, t.form, true); });
    t.Start();
    byClick ? t.Click(0, 1) : t.app->Press(VK_ESCAPE);
    EXPECT_FALSE(t.app->IsOpen(t.form));
  }
}

TEST(BlockEvents, ASelectionAndAMenusRecordStayOnTheirRecordsAsRowsArrive) {
  OrderTable t;
  t.Fill();
  Labelled(t.table.SelectsWholeRows(), kLabel);
  // "A" sorts before "AAA" and becomes row 0, which pushes the selected rows 0 and 2 down to 1 and
  // 3.
  t.form.OnKey(VK_F2, [&](Code& code) { code.Write(t.orders, {"A", 1}); });
  t.form.OnKey(VK_F3, [&](Code& code) { code.Delete(t.orders); });
  t.Start();
  EXPECT_EQ(t.Grid().CurrentRow(), kNoRow);
  t.Click(0, 0);
  t.Click(0, 2, test::kControl);
  t.app->Press(VK_F2);
  EXPECT_THAT(t.Grid().SelectedRows(), ElementsAre(1, 3));

  std::vector<int> walked;
  t.app->Do([&] {
    int32_t record = 0;
    // The walk asks for the first selected record, then for the next one until the query fails. It
    // yields record numbers, which are turned into rows for the comparison.
    for (int code = kQueryFirstSelected; !Failed(Control_Query_Selected(kLabel, code, record));
         code = kQueryNextSelected) {
      walked.push_back(t.Grid().RowOfRecord(0, record));
    }
    EXPECT_TRUE(Bloque_Locate_Current_Record(t.orders.Number(), 1));
  });
  EXPECT_THAT(walked, ElementsAre(1, 3));

  auto menu = [&](AnchorMenuStep step) {
    return Control_Send_Guarded(kLabel, VWM_ANCHOR_MENU, static_cast<int>(step));
  };
  // The menu remembers a record when it opens. Deleting that record while the menu is up must stop
  // its command, or the command would act on another row.
  EXPECT_EQ(menu(AnchorMenuStep::Before), 2);
  t.app->Press(VK_F3);
  EXPECT_EQ(menu(AnchorMenuStep::MayRunCommand), 0) << "its record is gone";
  EXPECT_EQ(t.Grid().CurrentRow(), kNoRow);
  // The message counts rows from 1, so 2 is the second row: "A" comes first and "AAA" follows.
  t.app->Do([] { Control_Send_Guarded(kLabel, VWM_GRID_CURRENT_ROW, 2, 1); });
  EXPECT_EQ(t.CurrentRow(), "AAA|30");
}

// Binding the form to the file lets the form's phases act on the table's record. Begin needs a
// started program. RowsOfFile redisplays before reading, so that it reports the file's contents
// and not text left in the cells.
struct EditedTable : OrderTable {
  EditedTable() : OrderTable(StorageKind::Keyed) {
    Fill();
    form.BoundTo(orders);
  }
  void Begin(Phase phase) {
    app->Do([=, this] { Call_Phase_Action(phase, app->Form(form).GetDefinition()); });
  }
  std::vector<std::string> RowsOfFile() {
    app->Do([this] { app->Control(table).Redisplay(true); });
    return Rows();
  }
};

TEST(BlockEditing, EnterWritesTheRowAndEscapeGivesItUp) {
  EditedTable t;
  t.Start();
  t.Begin(Phase::Modify);
  t.app->Press(VK_TAB);
  t.app->Type("45");
  t.app->Screenshot(t.app->Form(t.form), "editing");
  t.app->Press(VK_RETURN);
  EXPECT_EQ(t.Grid().CurrentRow(), 1);

  // Nine digits don't fit the amount, so Enter neither writes nor moves on, and the next typing
  // replaces them. Shift+Tab takes 99 into the row but not into the file, which is why Escape can
  // bring back 10.
  t.app->Type("123456789");
  t.app->Press(VK_RETURN);
  EXPECT_EQ(t.Grid().CurrentRow(), 1) << "it does not fit";
  t.app->Type("99");
  t.app->Press(VK_TAB, test::kShift);
  EXPECT_EQ(t.CurrentRow(), "BBB|99");
  t.app->Press(VK_ESCAPE);
  EXPECT_FALSE(t.Grid().IsEditing());
  EXPECT_EQ(t.CurrentRow(), "BBB|10");
  EXPECT_THAT(t.RowsOfFile(), ElementsAre("AAA|45", "BBB|10", "CCC|20"));
}

TEST(BlockEditing, AppendingOpensARowAfterTheLast) {
  EditedTable t;
  t.Start();
  t.Begin(Phase::Append);
  EXPECT_EQ(t.Grid().CurrentRow(), 3);
  t.app->Type("ABC");
  t.app->Press(VK_TAB);
  // Reading another record in the middle of typing moves the file's position. The row being
  // entered must keep its "ABC" and still be written as a new record.
  t.app->Do([&] { Read_Last(t.orders.Number(), 1); });  // as a timer might
  t.app->Type("5");
  t.app->Press(VK_RETURN);
  // The new row stays at the end where it was typed; it takes its sorted place between AAA and BBB
  // with the redisplay.
  EXPECT_EQ(t.CurrentRow(), "ABC|5");
  EXPECT_THAT(t.RowsOfFile(), ElementsAre("AAA|30", "ABC|5", "BBB|10", "CCC|20"));
}

TEST(BlockLook, CellsTakeTheirStyleThenTheirStripe) {
  constexpr int kRed = RgbValue(200, 0, 0);
  constexpr int kEven = RgbValue(250, 250, 250);
  constexpr int kOdd = RgbValue(230, 240, 250);
  OrderTable t;
  t.Fill();
  t.table.Striped(kEven, kOdd);
  Coloured(t.amount,
           {NoColour(), ColoursIf(t.orders["monto"] == 20, {RawColour(kRed)}, {NoColour()})});
  t.Start();
  const QImage image = t.app->Screenshot(t.Grid(), "stripes");
  auto colourAt = [&](int column, int row) {
    return From_QColor(image.pixelColor(To_QPoint(Middle_Of(t.Grid(), column, row))));
  };
  // The current row's highlight wins over its stripe, and a cell's own colour wins too: the amount
  // of 20 is red in an even row, while its neighbour keeps the stripe.
  EXPECT_EQ(colourAt(1, 0), System_Colour(SystemColour::Highlight));
  EXPECT_EQ(colourAt(1, 1), kOdd);
  EXPECT_EQ(colourAt(0, 2), kEven);
  EXPECT_EQ(colourAt(1, 2), kRed);
}

TEST(BlockLook, AChangedCellFlashesAndFadesBack) {
  OrderTable t;
  t.Fill();
  Flashing(t.amount, {RawColour(RgbValue(255, 200, 0))});
  t.form.OnKey(VK_F2, [&](Code& code) {
    code.Set(t.orders["monto"], 31);
    code.Rewrite(t.orders);
  });
  t.Start();
  auto back = [&](int column) { return t.Grid().OnGetCell(column, 0).look.back; };
  auto isFlashing = [&](int column) {
    return t.Grid().Overlay(column, t.Grid().RecordAtRow(0, 0)).flash != nullptr;
  };
  bool flashed = false;
  // The key and the look at the flash share one call, so that no fading can happen in between.
  t.app->Do([&] {
    t.app->Form(t.form).DispatchKey(VK_F2);
    flashed = isFlashing(1) && !isFlashing(0);
  });
  EXPECT_TRUE(flashed);
  EXPECT_TRUE(t.app->WaitUntil([&] { return !isFlashing(1); }));
  EXPECT_EQ(back(1), back(0));
}

TEST(BlockLook, ATipShowsARecordsTextAsItIs) {
  OrderTable t;
  t.program.Start([&](Code& code) {
    code.Open(t.orders);
    code.Write(t.orders, {"<b>x", 1});
  });
  t.paper.Item().stepFlags |= block_flags::kTipIsCellText;
  t.Start();
  t.app->Do([&] {
    const QPoint at = To_QPoint(Middle_Of(t.Grid(), 0, 0));
    QHelpEvent request(QEvent::ToolTip, at, t.Grid().mapToGlobal(at));
    QCoreApplication::sendEvent(&t.Grid(), &request);
    // A tip may be read as rich text, where a raw "<b>x" would come out as "x". Turning the tip
    // back into plain text shows that the record's text was escaped.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), "<b>x");
  });
}

// A running table, with the number of rows that it shows at first.
class BlockGeometry : public testing::Test {
 protected:
  // Runs before each test of the fixture, so the row count is that of the untouched size.
  BlockGeometry() {
    t.Fill();
    t.Start();
    rows = t.Grid().VisibleRowCount();
  }

  OrderTable t;
  int rows = 0;
};

TEST_F(BlockGeometry, FollowsItsFormInWholeRowsAndAColumnWidensTheForm) {
  Ventana& form = t.app->Form(t.form);
  C_VARGRD& grid = t.Grid();
  const int width = grid.ShownColumns()[1].width;

  const Size before = form.UsableSize();
  const Point border{grid.CellRect(0, -1).right, Middle_Of(grid, 0, -1).y};
  t.app->Drag(grid, border, {border.x + 30, border.y});
  // Dragging the border widens the form by the same 30 and takes nothing from the next column.
  EXPECT_EQ(form.UsableSize().width, before.width + 30);
  EXPECT_EQ(grid.ShownColumns()[1].width, width);

  t.app->Do([&] { form.ResizeUsableArea({2 * before.width, before.height + 45}); });
  EXPECT_GT(grid.VisibleRowCount(), rows);
  // A height that snaps to itself holds whole rows, although the 45 asked for need not be a
  // multiple of a row.
  EXPECT_EQ(grid.SnapHeightToRows(grid.height()), grid.height());
  EXPECT_NEAR(grid.CellRect(1, 0).right, grid.width() - kScrollBarSize, kBorderSize);
}

TEST_F(BlockGeometry, GrowsInWholeRowsNoFurtherThanTheScreenWhereverTheFormStands) {
  Ventana& form = t.app->Form(t.form);
  C_VARGRD& grid = t.Grid();
  const QSize before = form.size();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const int top : {screen.top() + screen.height() / 4, screen.top() + screen.height() / 2}) {
    t.app->Do([&] {
      // The size is put back first, so that growth in the previous pass doesn't affect this one.
      // The form then asks for ten screens of height and must stop less than one row short of the
      // bottom edge.
      form.resize(before);
      form.move(form.x(), top);
      form.resize(form.width(), 10 * screen.height());
    });
    EXPECT_LE(form.frameGeometry().bottom(), screen.bottom()) << top;
    EXPECT_GT(form.frameGeometry().bottom(), screen.bottom() - grid.Style().rowHeight) << top;
    EXPECT_GT(grid.VisibleRowCount(), rows) << top;
    EXPECT_EQ(grid.SnapHeightToRows(grid.height()), grid.height()) << top;
  }
}

}  // namespace
}  // namespace kiv::builder
