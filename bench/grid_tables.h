// What the figures of the grid share: sorted tables of different lengths, open in one program.
#pragma once

#include <fmt/format.h>

#include "builder/blocks.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/vargrd.h"
#include "support/figure.h"
#include "support/forms/live_program.h"

namespace kiv::builder {

// F2 gives this many records, anywhere in the file, another price.
inline constexpr int kChangesPerKey = 2000;

// One table with its own file and form, plus the code that fills it at the start and changes it on
// F2. Names derive from the row count, so two tables in one program need different counts to keep
// their files and variables apart.
struct PriceTable {
  PriceTable(ProgramBuilder& program, int rowCount)
      : rows(rowCount),
        name(fmt::format("tabla{}", rows)),
        file(program.MemoryFile(name, {Int32("numero"), Text("papel", 8), Decimal("precio", 6, 0)},
                                Key("numero"))),
        form(Form(program, name, name, 30, 50).OpenAtStart()),
        table(Table(form, file, 1, 1, 28, 48).OrderedBy({{3, {-3, 1}}})) {
    table.Column("Numero", file["numero"], 14);
    table.Column("Papel", file["papel"], 14);
    table.Column("Precio", file["precio"], 14);

    const Expr step = program.Variable(Int32(name + "_paso"));
    const Expr random = program.Variable(Int32(name + "_azar"));
    // A linear congruential step: from 0 it gives 54,773, then 55,966. Results stay below 259,200,
    // so they fit the six digits of the price, and the largest intermediate value, 1,850,994,832,
    // still fits a signed 32-bit integer.
    auto draw = [&](Code& code) { code.Set(random, (random * 7141 + 54773) % 259200); };
    program.Start([&](Code& code) {
      code.Open(file);
      code.For(step, 1, rows, [&] {
        draw(code);
        code.Write(file, {step, "BTP0329", random});
      });
    });
    form.OnKey(VK_F2, [&](Code& code) {
      code.For(step, 1, kChangesPerKey, [&] {
        draw(code);
        // Records are numbered from 1 to rows, hence the + 1. The second draw keeps the new price
        // from being the same number that chose the record.
        code.Read(file, file.Key().Equal({random % rows + 1}));
        draw(code);
        code.Set(file["precio"], random);
        code.Rewrite(file);
      });
    });
  }

  // Members are initialised in this order: the name needs rows, the file and form need the name,
  // and the table needs both of them.
  int rows;
  std::string name;
  FileHandle file;
  FormHandle form;
  TableHandle table;
};

using TableWork = std::function<void(test::LiveProgram&, const PriceTable&)>;

// The cost of the work on a table of `many` rows, over its cost on one of `few`.
inline double Table_Ratio(int many, int few, const TableWork& work) {
  const test::PrivateUser user;
  ProgramBuilder program;
  const PriceTable large(program, many);
  const PriceTable small(program, few);
  test::LiveProgram app(program);
  auto on = [&](const PriceTable& table) { return [&] { app.Do([&] { work(app, table); }); }; };
  const double ratio = bench::Ratio(on(large), on(small));
  for (const PriceTable* table : {&large, &small}) {
    const C_VARGRD& grid = app.Widget<C_VARGRD>(table->table);
    bench::Require(grid.RowCount() == table->rows, "every record has its row");
    // Column 2, counted from 0, is the price, which may stay equal but not rise from one row to
    // the next. Text comparison matches numeric order only while prices are padded to one width.
    for (int row = 1; row < table->rows; ++row) {
      bench::Require(grid.OnGetCell(2, row - 1).text >= grid.OnGetCell(2, row).text,
                     "the rows are in order");
    }
  }
  bench::Require(app.LoggedErrors().empty(), "the program ran without errors");
  return ratio;
}

}  // namespace kiv::builder
