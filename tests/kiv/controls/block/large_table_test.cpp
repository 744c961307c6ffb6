// A table of a hundred thousand records follows random changes to them, and shows what a sort of
// the file's dump shows.

#include <algorithm>
#include <sstream>

#include "support/children.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

// Fills a keyed file with pseudo-random records, changes it at random while a table shows it in
// another order, and compares the table with a dump of the file sorted by an outside program. F2
// makes the changes and F3 prints the dump, in that order. The row comparison covers account and
// paper; the amounts are checked through the footer's total.
constexpr int kRecords = 100'000;
constexpr int kChanges = 2'000;

std::vector<std::string> Lines_Of(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream stream{std::string(text)};
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(LargeTable, RandomChangesShowAsTheSortedDumpWithItsTotal) {
  ProgramBuilder program;
  const FileHandle trades = program.File(
      StorageKind::Keyed, "grandes",
      {ViewSpec{{Text("papel", 6), Text("cuenta", 3), Decimal("monto", 7, 0)}}}, {Key("papel")});
  const FormHandle form = Form(program, "principal", "Operaciones", 20, 50);
  const TableHandle table = Table(form, trades, 1, 1, 16, 46);
  table.Column("Cuenta", trades["cuenta"], 8);
  table.Column("Papel", trades["papel"], 10);
  const ObjectHandle amount = table.Column("Monto", trades["monto"], 12);
  // The file is keyed by paper, but the table sorts by account and then paper, the same two keys
  // that the sort command gets below.
  table.OrderedBy({{1, {1, 2}}}).KeepsCurrentRow();
  const Expr total = program.Variable(Decimal("total", 12, 0));
  Summed(amount, total);
  BandCell(table.Footer(), 1, 3, total);
  form.OpenAtStart();

  const Expr random = program.Variable(Int32("azar"));
  const Expr serial = program.Variable(Decimal("serie", 9, 0));
  const Expr step = program.Variable(Decimal("paso", 9, 0));
  // A fixed sequence, so each run makes the same changes: from 7 come 525, 39375, 3960. The seed
  // must not be 0, which would repeat for ever. The product stays below five million and fits the
  // Int32.
  auto draw = [&](Code& code) { code.Set(random, random * 75 % 65537); };
  auto add = [&](Code& code) {
    code.Increment(serial);
    draw(code);
    // The serial number never goes back, so a deleted key isn't used again, and adding 100,000
    // keeps keys at six digits, where text order equals number order. With 525 drawn first, the
    // first record is 100001, account 125, amount 526.
    code.Write(trades, {Join({serial + 100'000}), Join({random % 50 + 100}), random % 999 + 1});
  };
  program.Start([&](Code& code) {
    code.Open(trades);
    code.Set(random, 7);
    code.For(step, 1, kRecords, [&] { add(code); });
  });
  form.OnKey(VK_F2, [&](Code& code) {
    code.For(step, 1, kChanges, [&] {
      draw(code);
      // A drawn key may have been deleted, so the next one at or above it is taken, and the first
      // record if there is none.
      code.Read(trades, trades.Key().AtLeast({Join({random * 3 % serial + 100'000})}),
                [&] { code.Read(trades, First()); });
      // Remainders 0 to 2 add, 3 and 4 delete, 5 and 6 rewrite.
      code.If(
          random % 7 < 3, [&] { add(code); },
          [&] {
            code.If(
                random % 7 < 5, [&] { code.Delete(trades); },
                [&] {
                  // A new account moves the row to another place in the table while its key stays.
                  code.Set(trades["cuenta"], Join({random % 50 + 100}));
                  code.Set(trades["monto"], random % 999 + 1);
                  code.Rewrite(trades);
                });
          });
    });
  });
  form.OnKey(VK_F3, [&](Code& code) {
    code.ForEachRecord(trades, [&] {
      code.Print(Join({trades["cuenta"], "|", trades["papel"], "|", trades["monto"]}));
    });
  });

  test::LiveProgram app(program);
  auto& grid = app.Widget<C_VARGRD>(table);
  ASSERT_EQ(grid.RowCount(), kRecords) << app.Log();
  app.Do([&] { grid.SetCurrentRow(kRecords / 2); });
  // Cuts the amount off: "125|100001|526" becomes "125|100001".
  auto keysOf = [](std::string row) { return row.substr(0, row.rfind('|')); };
  const std::string watched = keysOf(Row_Text(grid, grid.CurrentRow()));

  app.Press(VK_F2);
  // Drops earlier output, so that the dump holds nothing but what F3 prints.
  app.TakePrinted();
  app.Press(VK_F3);
  const std::vector<std::string> dump = app.TakePrinted();

  const fs::path dumpFile = fs::current_path() / "dump.txt";
  std::string joined;
  int64_t sum = 0;
  for (const std::string& line : dump) {
    joined += line + '\n';
    sum += std::stoll(line.substr(line.rfind('|') + 1));
  }
  test::Write_File(dumpFile, joined);
  // The C locale compares bytes. Each key is limited to its own field, as a bare -k1 would run on
  // to the end of the line.
  const test::Outcome sorted =
      test::Child({.program = "sort",
                   .arguments = {"-s", "-t|", "-k1,1", "-k2,2", dumpFile.string()},
                   .environment = {"LC_ALL=C"}})
          .Finish();
  ASSERT_EQ(sorted.exitCode, 0) << sorted.errors;

  std::vector<std::string> expected;
  for (const std::string& line : Lines_Of(sorted.output)) {
    std::vector<std::string> cells;
    for (std::string_view rest = line; !rest.empty();) {
      // The last cell has no bar after it; both limits keep the cut inside the line.
      const size_t bar = std::min(rest.find('|'), rest.size());
      cells.emplace_back(Trim(rest.substr(0, bar)));
      rest.remove_prefix(std::min(bar + 1, rest.size()));
    }
    cells.pop_back();
    expected.push_back(fmt::format("{}", fmt::join(cells, "|")));
  }
  std::vector<std::string> shown;
  for (const std::string& row : Rows_Of(grid)) shown.push_back(keysOf(row));
  // A change deletes at most one record, so a much shorter dump means that something failed.
  EXPECT_GT(std::ssize(expected), kRecords - kChanges);
  // A plain truth check keeps a failure from printing a hundred thousand rows.
  EXPECT_TRUE(shown == expected) << "the rows differ from the sorted dump";
  std::string footer = Row_Text(grid, kLastFooterRow);
  // Leaves the digits of the total, free of bars and blanks. Amounts are at least 1, so no sign is
  // lost.
  std::erase_if(footer, [](char c) { return !Is_Digit(c); });
  EXPECT_EQ(footer, std::to_string(sum));
  // The watched record may have been deleted or given another account, and then there is no row to
  // expect.
  if (std::ranges::find(expected, watched) != expected.end()) {
    EXPECT_EQ(keysOf(Row_Text(grid, grid.CurrentRow())), watched) << "the cursor stays on it";
  }
  EXPECT_THAT(app.LoggedErrors(), IsEmpty());
}

}  // namespace
}  // namespace kiv::builder
