// A program that shows a file of orders in a table, and ways to look at any table.
#pragma once

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>

#include "builder/blocks.h"
#include "kiv/controls/block/bloque.h"
#include "kiv/grid/vargrd.h"
#include "qz/base/text.h"
#include "support/forms/live_program.h"

namespace kiv::builder {

using testing::ElementsAre;
using testing::IsEmpty;

// The shown cells, without their padding: "AAA|10".
inline std::string Row_Text(const C_VARGRD& grid, int row) {
  std::vector<std::string> cells;
  // Goes by the columns as they are shown, so a moved column moves in the text too.
  for (const ShownColumn& shown : grid.ShownColumns()) {
    cells.emplace_back(Trim(grid.OnGetCell(shown.column, row).text));
  }
  return fmt::to_string(fmt::join(cells, "|"));
}

// Covers the data rows only; headings and footers are asked of Row_Text by their own row numbers.
// An empty cell still leaves its bar, as in "3|".
inline std::vector<std::string> Rows_Of(const C_VARGRD& grid) {
  std::vector<std::string> rows;
  for (int row = 0; row < grid.RowCount(); ++row) rows.push_back(Row_Text(grid, row));
  return rows;
}

inline Point Middle_Of(const C_VARGRD& grid, int column, int row) {
  const Rect cell = grid.CellRect(column, row);
  return {cell.left + cell.Width() / 2, cell.top + cell.Height() / 2};
}

// The members are built in the order of their declaration, and the file, form, table and columns
// each use ones above them. The app comes last and stays empty until Start, so handlers and sort
// orders are set before Start, and whatever looks at the grid or the block comes after it. A
// sequential file gets no key.
struct OrderTable {
  explicit OrderTable(StorageKind kind = StorageKind::Memory)
      : orders(program.File(kind, "ordenes", {ViewSpec{{Text("papel", 6), Decimal("monto", 7, 0)}}},
                            kind == StorageKind::Sequential ? std::vector<KeySpec>{}
                                                            : std::vector{Key("papel")})) {}

  // Three orders, which the file and their amounts put in different orders.
  void Fill() {
    program.Start([&](Code& code) {
      code.Open(orders);
      code.Write(orders, {"AAA", 30});
      code.Write(orders, {"BBB", 10});
      code.Write(orders, {"CCC", 20});
      // Leaves AAA as the program's record, and the table opens with its cursor there.
      code.Read(orders, First());
    });
  }

  void Start() {
    form.OpenAtStart();
    app.emplace(program);
  }

  // Keeps its own copy of the text, so the caller's string may go.
  Body Printing(std::string text) const {
    return [text](Code& code) { code.Print(text); };
  }
  Body PrintingPaper() const {
    // Prints the paper of the record that is current when the handler runs. It holds a pointer to
    // this table, which therefore must not move.
    return [this](Code& code) { code.Print(orders["papel"]); };
  }

  C_VARGRD& Grid() const { return app->Widget<C_VARGRD>(table); }
  CVentanaControlBloque& Block() const { return app->Control<CVentanaControlBloque>(table); }
  // The last heading row: "Papel|Monto".
  std::vector<std::string> Headings() const { return {Row_Text(Grid(), -1)}; }
  std::vector<std::string> Rows() const { return Rows_Of(Grid()); }
  std::string CurrentRow() const { return Row_Text(Grid(), Grid().CurrentRow()); }
  void Click(int column, int row, Modifiers modifiers = {}) {
    app->Click(Grid(), Middle_Of(Grid(), column, row), Qt::LeftButton, modifiers);
  }

  ProgramBuilder program;
  FileHandle orders;
  FormHandle form = Form(program, "principal", "Ordenes", 12, 34);
  TableHandle table = Table(form, orders, 1, 1, 10, 30);
  ObjectHandle paper = table.EditableColumn("Papel", orders["papel"], 14);
  ObjectHandle amount = table.EditableColumn("Monto", orders["monto"], 14);
  std::optional<test::LiveProgram> app;
};

}  // namespace kiv::builder
