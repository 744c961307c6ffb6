// A table follows the records of its file.

#include <random>

#include "builder/styles.h"
#include "db/file_layer.h"
#include "support/children.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

// Runs small programs whose tables show one file, two merged files or two key groups of one file,
// and checks that the rows follow the changes made to the records. Key handlers are built before
// the program starts; pressing their key then runs them against the open file, and the grid is
// read back as text. The rows are compared with literal ones or, after random changes, with those
// of a full redisplay. Tests on this class run once for each storage kind below.
class EveryStorage : public testing::TestWithParam<StorageKind> {};
INSTANTIATE_TEST_SUITE_P(Block, EveryStorage,
                         testing::Values(StorageKind::Memory, StorageKind::Keyed,
                                         StorageKind::Sequential));

// The rows are sorted by amount, so a rewrite can move a row. The cursor starts on AAA, the last
// row, because Fill ends by reading the first record.
TEST_P(EveryStorage, FollowsChangesWithTheCursorOnItsRecord) {
  OrderTable t(GetParam());
  t.Fill();
  t.table.OrderedBy({{2}});
  t.form.OnKey(VK_F2, [&](Code& code) {
    // Takes the program's record away from the cursor's row, so that the two differ when DDD is
    // written.
    code.Read(t.orders, Last());
    code.Write(t.orders, {"DDD", 5});
    code.Print(t.orders["papel"]);
  });
  t.form.OnKey(VK_F3, [&](Code& code) {
    code.Set(t.orders["monto"], 1);
    code.Rewrite(t.orders);
  });
  t.form.OnKey(VK_F4, [&](Code& code) { code.Delete(t.orders); });
  t.Start();
  EXPECT_THAT(t.Rows(), ElementsAre("BBB|10", "CCC|20", "AAA|30"));
  EXPECT_EQ(t.CurrentRow(), "AAA|30");

  t.app->Press(VK_F2);
  EXPECT_THAT(t.Rows(), ElementsAre("DDD|5", "BBB|10", "CCC|20", "AAA|30"));
  EXPECT_EQ(t.CurrentRow(), "AAA|30");
  EXPECT_THAT(t.app->TakePrinted(), ElementsAre("DDD")) << "the program's record is left alone";

  // The rewrite changes AAA, not the DDD that was written last: when a handler starts, the
  // cursor's record is the program's record again. The amount 1 sorts the row to the top and the
  // cursor goes with it.
  t.app->Press(VK_F3);
  EXPECT_THAT(t.Rows(), ElementsAre("AAA|1", "DDD|5", "BBB|10", "CCC|20"));
  EXPECT_EQ(t.Grid().CurrentRow(), 0);

  // After a delete the cursor stays at its place, now on the next row. At the end there is no next
  // row, so deleting CCC puts it on BBB, the row above.
  t.app->Press(VK_F4);
  EXPECT_EQ(t.CurrentRow(), "DDD|5");
  t.app->Press(VK_END);
  t.app->Press(VK_F4);
  EXPECT_THAT(t.Rows(), ElementsAre("DDD|5", "BBB|10"));
  EXPECT_EQ(t.CurrentRow(), "BBB|10");
  EXPECT_THAT(t.app->LoggedErrors(), IsEmpty());
}

TEST_P(EveryStorage, RandomChangesGiveTheRowsAndTotalOfAReload) {
  OrderTable t(GetParam());
  const Expr random = t.program.Variable(Int32("azar"));
  const Expr serial = t.program.Variable(Int32("serie"));
  const Expr step = t.program.Variable(Int32("paso"));
  const Expr skipped = t.program.Variable(Int32("saltadas"));
  const Expr total = t.program.Variable(Decimal("total", 9, 0));
  const Expr count = t.program.Variable(Int32("cuantas"));
  Counted(Summed(t.amount, total), count);
  BandCell(t.table.Footer(), 1, 2, total);
  // Amounts run only from 1 to 40, so many rows tie. The serial in column 1 is a sort key too,
  // which gives equal amounts one fixed order; the exact comparison with a reload needs that.
  t.table.OrderedBy({{2, {-2, 1}}});
  // The serial goes up with each record, so a new record never repeats a key.
  auto add = [&](Code& code) {
    code.Increment(serial);
    code.Write(t.orders, {serial, random % 40 + 1});
  };
  t.program.Start([&](Code& code) {
    code.Open(t.orders);
    code.Set(random, 1);
    code.For(step, 1, 20, [&] { add(code); });
  });
  t.form.OnKey(VK_F2, [&](Code& code) {
    code.For(step, 1, 400, [&] {
      // Each step takes the next number of a fixed sequence, 75, 5625, 28653 and so on, so each
      // run makes the same changes. 65537 is prime, so the number never becomes 0, and the product
      // stays below five million, well within an Int32.
      code.Set(random, random * 75 % 65537);
      code.Read(t.orders, First());
      // Walks from the first record to the one the number picks: with 20 records, 75 gives 15
      // steps and so the sixteenth record. The count is the one the table keeps for its footer, so
      // a table that missed a change would also spoil this walk.
      code.For(skipped, 1, random % count, [&] { code.Read(t.orders, Next()); });
      // The remainder by 7 picks the change: 0 to 2 add, 3 and 4 delete, 5 and 6 rewrite. 75
      // leaves 5 and rewrites the amount to 75 % 40 + 1 = 36; 5625 leaves 4 and deletes. Adds are
      // likelier than deletes, so the file tends to grow; with no records the remainder by count
      // would have no value.
      code.If(
          random % 7 < 3, [&] { add(code); },
          [&] {
            code.If(
                random % 7 < 5, [&] { code.Delete(t.orders); },
                [&] {
                  code.Set(t.orders["monto"], random % 40 + 1);
                  code.Rewrite(t.orders);
                });
          });
    });
  });
  t.Start();
  t.app->Press(VK_F2);

  const std::vector<std::string> followed = t.Rows();
  int sum = 0;
  // Takes the amount after the bar: "12|7" adds 7.
  for (const std::string& row : followed) sum += std::stoi(row.substr(row.find('|') + 1));
  EXPECT_GT(followed.size(), 30);
  // The footer has nothing under the first column, hence the bar in front of the sum.
  EXPECT_EQ(Row_Text(t.Grid(), kLastFooterRow), fmt::format("|{}", sum));
  // The rows read before this came from following single changes; a full redisplay must give the
  // same ones in the same order.
  t.app->Do([&] { t.app->Control(t.table).Redisplay(true); });
  EXPECT_EQ(t.Rows(), followed);
  EXPECT_THAT(t.app->LoggedErrors(), IsEmpty());
}

// Two files merged by key under an outline. Which rows of a run of equal keys a record shares is
// the order among equal keys, so only the records under each key must be those of a reload.
TEST(Block, MergedRowsFollowRandomChangesAsAReloadWouldShowThem) {
  ProgramBuilder program;
  const Items order{Decimal("papel", 1, 0), Decimal("precio", 2, 0), Decimal("monto", 4, 0)};
  // The key is the amount, which holds the serial here, so the many records with equal paper and
  // price still have distinct keys.
  const FileHandle bids = program.MemoryFile("compras", order, Key("monto"));
  const FileHandle asks = program.MemoryFile("ventas", order, Key("monto"));
  const Expr random = program.Variable(Int32("azar"));
  const Expr serial = program.Variable(Int32("serie"));
  const Expr step = program.Variable(Int32("paso"));
  const Expr skipped = program.Variable(Int32("saltadas"));
  const Expr bidCount = program.Variable(Int32("compras_n"));
  const Expr askCount = program.Variable(Int32("ventas_n"));
  auto add = [&](Code& code, const FileHandle& file, const Expr& count) {
    code.Increment(serial);
    // Gives papers 1 and 2 and prices 1 to 3, so at most six merged keys and long runs under each.
    // For 75: 2325 % 101 = 2 gives paper 1, and 1275 % 89 = 29 gives price 3.
    code.Write(file, {random * 31 % 101 % 2 + 1, random * 17 % 89 % 3 + 1, serial});
    code.Increment(count);
  };
  auto change = [&](Code& code, const FileHandle& file, const Expr& count) {
    // An empty file can only be added to. This test also keeps the remainder by count in the other
    // branch from dividing by zero.
    code.If(
        count < 1 || random % 7 < 3, [&] { add(code, file, count); },
        [&] {
          code.Read(file, First());
          code.For(skipped, 1, random % count, [&] { code.Read(file, Next()); });
          code.If(
              random % 7 < 5,
              [&] {
                // The counts are kept by hand here, one for each file, so each delete must lower
                // its count as each add raises it.
                code.Delete(file);
                code.Set(count, count - 1);
              },
              [&] {
                // A rewrite may change both merge fields, and the record then has to move to
                // another key's rows.
                code.Set(file["papel"], random * 31 % 101 % 2 + 1);
                code.Set(file["precio"], random * 17 % 89 % 3 + 1);
                code.Rewrite(file);
              });
        });
  };
  program.Start([&](Code& code) {
    code.Open(bids);
    code.Open(asks);
    code.Set(random, 1);
    code.For(step, 1, 12, [&] {
      code.Set(random, random * 75 % 65537);
      add(code, bids, bidCount);
      code.Set(random, random * 75 % 65537);
      add(code, asks, askCount);
    });
  });
  const FormHandle form = Form(program, "libro", "Libro", 20, 50).OpenAtStart();
  form.OnKey(VK_F2, [&](Code& code) {
    code.For(step, 1, 300, [&] {
      code.Set(random, random * 75 % 65537);
      code.If(
          random % 2 < 1, [&] { change(code, bids, bidCount); },
          [&] { change(code, asks, askCount); });
    });
  });
  const TableHandle table =
      Table(form, bids, 1, 1, 18, 46).MergedBy({bids["papel"], bids["precio"]}).OrderedBy({{3}});
  Grouping(table.Column("Papel", bids["papel"], 6), 1, Groups::Expanded);
  table.Column("Precio", bids["precio"], 6);
  table.Column("Compra", bids["monto"], 8);
  table.Beside(asks)
      .MergedBy({asks["papel"], asks["precio"]})
      .OrderedBy({{4}})
      .Column("Venta", asks["monto"], 8);

  test::LiveProgram app(program);
  C_VARGRD& grid = app.Widget<C_VARGRD>(table);
  // Lists each amount with its merged key and its column, 2 for bids and 3 for asks. Blank cells,
  // where one file has fewer records under a key, are left out, and sorting drops the order within
  // a key, which may differ after a reload.
  auto underKeys = [&] {
    std::vector<std::string> cells;
    for (int row = 0; row < grid.RowCount(); ++row) {
      const std::string key = Key_Text(grid.Rows().Merged().Row(grid.Rows().MergedRowAt(row)).key);
      for (int column : {2, 3}) {
        const std::string text(Trim(grid.OnGetCell(column, row).text));
        if (!text.empty()) cells.push_back(fmt::format("{}:{}:{}", key, column, text));
      }
    }
    std::ranges::sort(cells);
    return cells;
  };
  app.Press(VK_F2);
  const std::vector<std::string> followed = underKeys();
  EXPECT_GT(followed.size(), 20);
  app.Do([&] { app.Control(table).Redisplay(true); });
  EXPECT_EQ(underKeys(), followed);
  EXPECT_THAT(app.LoggedErrors(), IsEmpty());
}

// With the statement letter, as the rest of what a program does.
TEST(Block, AReloadIsTracedWithTheStatements) {
  OrderTable t;
  t.Fill();
  // Does the two steps of Start by hand, because Start has no way to pass the trace letter.
  t.form.OpenAtStart();
  t.app.emplace(t.program, test::LiveOptions{.trace = "I"});
  EXPECT_THAT(t.app->Log(), testing::HasSubstr("INICIO-DESPLEGAR"));
  EXPECT_THAT(t.app->Log(), testing::HasSubstr("FIN-DESPLEGAR"));
}

// The file is read by its key. While BBB is being shown it is deleted and A is written, which
// belongs before the rows already loaded; the final rows must still have A first and BBB gone. A
// itself matches neither condition, so showing it changes nothing more.
TEST(Block, CellProceduresMayChangeRecordsDuringALoad) {
  OrderTable t;
  t.Fill();
  Before(t.amount, Phase::Display, [&](Code& code) {
    code.If(t.orders["papel"] == "BBB", [&] {
      code.Delete(t.orders);
      code.Write(t.orders, {"A", 7});
    });
    // For ever, were it not stopped.
    code.If(t.orders["papel"] == "CCC", [&] { code.Rewrite(t.orders); });
  });
  t.Start();
  EXPECT_THAT(t.Rows(), ElementsAre("A|7", "AAA|30", "CCC|20"));
}

TEST(Block, ACellProcedureMayCloseTheFormDuringAReload) {
  OrderTable t;
  t.Fill();
  const Expr closing = t.program.Variable(Int16("cerrar"));
  // A second form stays open when the table's form closes.
  Form(t.program, "fondo", "Fondo").OpenAtStart();
  Before(t.paper, Phase::Display,
         [&](Code& code) { code.If(closing, [&] { CloseForm(code, t.form, true); }); });
  t.table.Container().flags2 |= block_flags::kAlwaysReloads;
  t.form.OnKey(VK_F2, [&](Code& code) {
    // The variable is 0 during the first load, so the form opens normally; the refresh then closes
    // it from inside the reload. The write and the print after it check that the handler runs on
    // to its end although the table it would update is gone.
    code.Set(closing, 1);
    Refresh(code, t.form);
    code.Write(t.orders, {"DDD", 1});
    code.Print("sigue");
  });
  t.Start();
  t.app->Press(VK_F2);
  EXPECT_FALSE(t.app->IsOpen(t.form));
  EXPECT_THAT(t.app->Printed(), ElementsAre("sigue"));
}

// The factor comes from a variable and not from the file, so a 2 in a row shows that the row was
// read after F2. The notice is sent with just the last record read, yet all three rows must show
// it.
TEST(Block, AnAccumulationReadsEveryRowAgain) {
  OrderTable t;
  t.Fill();
  const Expr factor = t.program.Variable(Int16("factor"));
  t.table.Column("Factor", factor, 6);
  t.form.OnKey(VK_F2, [&](Code& code) { code.Set(factor, 2); });
  t.Start();
  t.app->Press(VK_F2);
  t.app->Do([&] {
    Read_Last(t.orders.Number(), 1);
    Notify_Record_Change({.file = t.orders.Number(), .operation = RecordChangeOp::Accumulated});
  });
  EXPECT_THAT(t.Rows(), ElementsAre("AAA|30|2", "BBB|10|2", "CCC|20|2"));
  t.app->Do([&] { Empty_File(t.orders.Number()); });
  EXPECT_THAT(t.Rows(), IsEmpty());
  EXPECT_EQ(t.Grid().CurrentRow(), kNoRow);
}

// Typing "cc" finds CCC, so the search ignores case. The first click on the amount heading sorts
// upwards and the second downwards; a refresh keeps that order, and the Sort statement replaces
// it, with -1 for column 1 downwards. The cursor stays on CCC throughout.
TEST(Block, HeadingsAndTheStatementSortAndTypingSearches) {
  OrderTable t;
  t.Fill();
  t.table.OrderedBy({{1, {}, 1}, {2}});
  t.form.OnKey(VK_F2, [&](Code& code) { Sort(code, t.table, {{-1}}); });
  t.form.OnKey(VK_F3, [&](Code& code) { Refresh(code, t.form); });
  t.Start();
  t.app->Type("cc");
  EXPECT_EQ(t.CurrentRow(), "CCC|20");

  t.Click(1, kLastHeadingRow);
  EXPECT_THAT(t.Rows(), ElementsAre("BBB|10", "CCC|20", "AAA|30"));
  t.Click(1, kLastHeadingRow);
  t.app->Press(VK_F3);
  EXPECT_THAT(t.Rows(), ElementsAre("AAA|30", "CCC|20", "BBB|10"));
  t.app->Press(VK_F2);
  EXPECT_THAT(t.Rows(), ElementsAre("CCC|20", "BBB|10", "AAA|30"));
  EXPECT_EQ(t.CurrentRow(), "CCC|20");
}

// The two groups are paired by position, not by key: bids 1 and 3 beside ask 2 give "1|2" and
// "3|".
TEST(Block, TwoGroupsOfOneFileStandSideBySideAndPassRecordsToEachOther) {
  ProgramBuilder program;
  const FileHandle orders =
      program.File(StorageKind::Memory, "ordenes", {ViewSpec{{Int16("numero"), Text("lado", 1)}}},
                   {Key("numero"), Key("lado").Duplicates()});
  const ViewHandle bids = program.KeyGroup("compras", orders.Key(2), {"C"});
  const ViewHandle asks = program.KeyGroup("ventas", orders.Key(2), {"V"});
  program.Start([&](Code& code) {
    code.Open(orders);
    code.Write(orders, {1, "C"});
    code.Write(orders, {2, "V"});
    code.Write(orders, {3, "C"});
  });
  const FormHandle form = Form(program, "libro", "Libro").OpenAtStart();
  const TableHandle table = Table(form, bids, 1, 1, 8, 30).OrderedBy({{1}});
  table.Column("Compra", orders["numero"], 10);
  table.Beside(asks).OrderedBy({{2}}).Column("Venta", orders["numero"], 10);
  form.OnKey(VK_F2, [&](Code& code) {
    // Changing the side of order 1 takes it out of the left group and puts it first in the right
    // one, which then has 1, 2 and 4 beside the single bid 3.
    code.Read(orders, orders.Key().Equal({1}));
    code.Set(orders["lado"], "V");
    code.Rewrite(orders);
    code.Write(orders, {4, "V"});
    // Prints 4, the order just written: the table's reading must not disturb the program's record.
    code.Print(orders["numero"]);
  });
  test::LiveProgram app(program);
  EXPECT_THAT(Rows_Of(app.Widget<C_VARGRD>(table)), ElementsAre("1|2", "3|"));
  app.Press(VK_F2);
  EXPECT_THAT(Rows_Of(app.Widget<C_VARGRD>(table)), ElementsAre("3|1", "|2", "|4"));
  EXPECT_THAT(app.Printed(), ElementsAre("4"));
}

TEST(Block, FollowsNewRecordsWhenAsked) {
  OrderTable t;
  t.Fill();
  t.table.Container().flags4 |= block_flags::kFollowsNewRecords;
  // Counts from 1, so the cursor starts on BBB. Without the flag above, a new record leaves the
  // cursor where it was.
  t.table.Attr().initialRow = t.program.Expression(2);
  t.form.OnKey(VK_F2, [&](Code& code) { code.Write(t.orders, {"DDD", 5}); });
  t.Start();
  EXPECT_EQ(t.CurrentRow(), "BBB|10");
  t.app->Press(VK_F2);
  EXPECT_EQ(t.CurrentRow(), "DDD|5");
}

TEST(Block, MergesTwoFilesUnderAnOutlineThatIsRemembered) {
  ProgramBuilder program;
  const Items order{Text("papel", 4), Decimal("precio", 3, 0), Decimal("monto", 4, 0)};
  const FileHandle bids = program.MemoryFile("compras", order, Key("monto"));
  const FileHandle asks = program.MemoryFile("ventas", order, Key("monto"));
  const Expr state = program.Variable(Int16("nivel"));
  program.Start([&](Code& code) {
    code.Open(bids);
    code.Open(asks);
    code.Write(bids, {"AA", 99, 1});
    code.Write(bids, {"AA", 100, 2});
    code.Write(bids, {"BB", 50, 3});
    code.Write(asks, {"AA", 100, 4});
    code.Write(asks, {"BB", 51, 5});
  });
  const FormHandle form = Form(program, "libro", "Libro", 12, 50).OpenAtStart();
  form.OnKey(VK_F2, [&](Code& code) { code.Print(state); });
  // Bids and asks with the same paper and price share a row: AA at 100 gives "AA|2|4". BB at 51
  // has only an ask, and as the paper column shows the bids' field, that row reads "||5".
  const TableHandle table =
      Table(form, bids, 1, 1, 10, 46).MergedBy({bids["papel"], bids["precio"]});
  Grouping(table.Column("Papel", bids["papel"], 10), 1, Groups::Expanded, state);
  table.Column("Compra d'oro", bids["monto"], 10);
  table.Beside(asks).MergedBy({asks["papel"], asks["precio"]}).Column("Venta", asks["monto"], 10);

  // Lives longer than both runs, so the second finds the layout and outline that the first one
  // stored.
  const test::Installation installation;
  {
    test::LiveProgram app(installation, program);
    C_VARGRD& grid = app.Widget<C_VARGRD>(table);
    EXPECT_THAT(Rows_Of(grid), ElementsAre("AA|1|", "AA|2|4", "BB|3|", "||5"));
    // Closes the BB group, which keeps its first row and hides "||5". Below, the minus key does
    // the same for AA from its second row, and the cursor moves to the row that is left.
    app.Click(grid, Middle_Of(grid, 0, 2));
    EXPECT_THAT(Rows_Of(grid), ElementsAre("AA|1|", "AA|2|4", "BB|3|"));
    app.Screenshot(app.Form(form), "outline");
    app.Press(VK_UP);
    app.Type("-");
    EXPECT_THAT(Rows_Of(grid), ElementsAre("AA|1|", "BB|3|"));
    EXPECT_EQ(grid.CurrentRow(), 0);
    app.Press(VK_F2);
    EXPECT_THAT(app.Printed(), ElementsAre("1"));

    // The user's column order and width, stored as XML that any reader takes.
    auto& block = app.Control<CVentanaControlBloque>(table);
    app.Do([&] {
      // Puts the asks column first, which leaves the bids column at index 2, where its width is
      // set.
      block.MoveColumn(2, 0);
      block.SelectedColumns()[2].width = 77;
      block.ApplyLayout(block.SelectedColumns());
    });
    const fs::path stored = fs::current_path() / "layout.xml";
    test::Write_File(
        stored,
        Registry_Read_Bloque_Setting(block.StorageName(), BloqueSetting::Select).value_or(""));
    // A setting that was never stored gives an empty file, which xmllint refuses too.
    const test::Outcome check =
        test::Child({.program = "xmllint", .arguments = {"--noout", stored.string()}}).Finish();
    EXPECT_EQ(check.exitCode, 0) << check.errors;
  }
  test::LiveProgram app(installation, program);
  C_VARGRD& grid = app.Widget<C_VARGRD>(table);
  EXPECT_EQ(Row_Text(grid, kLastHeadingRow), "Venta|Papel|Compra d'oro");
  EXPECT_EQ(app.Control<CVentanaControlBloque>(table).SelectedColumns()[2].width, 77);
  // Both groups are still closed from the first run; one click in the heading row opens them all.
  EXPECT_EQ(grid.RowCount(), 2);
  app.Click(grid, Middle_Of(grid, 0, kLastHeadingRow));
  EXPECT_EQ(grid.RowCount(), 4);
}

}  // namespace
}  // namespace kiv::builder
