// The day's trades in a live table, and the same as a spreadsheet.
#include "builder/blocks.h"
#include "builder/builtins.h"
#include "desk.h"

namespace kiv::builder {
namespace {

struct BlotterColumn {
  const char* heading;
  const char* field;
  int width;
};

constexpr BlotterColumn kColumns[] = {{"N.º", "numero", 5},        {"Fecha", "fecha", 11},
                                      {"Instrumento", "bono", 11}, {"Lado", "lado", 5},
                                      {"Nominal", "nominal", 12},  {"Precio", "precio", 9},
                                      {"TIR %", "tir", 7},         {"Cliente", "cliente", 20}};

}  // namespace

FormHandle Blotter_Window(Desk& desk) {
  constexpr int kStripe = RgbValue(238, 243, 250);
  const FormHandle window = Unplaced(Form(desk.program, "libro", "Libro de operaciones", 12, 86));
  const TableHandle table =
      Table(window, desk.trades, 1, 1, 12, 85).Striped(RgbValue(255, 255, 255), kStripe);
  std::vector<TableOrder> orders;
  for (const BlotterColumn& column : kColumns) {
    table.Column(column.heading, desk.trades[column.field], column.width);
    orders.push_back({static_cast<int>(orders.size()) + 1});
  }
  table.OrderedBy(orders);
  return window;
}

Body Export_Trades(Desk& desk) {
  return [&desk, row = desk.program.Variable(Int32("fila"))](Code& code) {
    const auto putRow = [&](const std::function<Expr(const BlotterColumn&)>& valueOf) {
      code.Increment(row);
      int number = 0;
      for (const BlotterColumn& column : kColumns)
        code.Do(Builtin(Fn::XlCelda, {"", row, "", ++number, valueOf(column)}));
    };
    code.Do(Builtin(Fn::XlInicio, {"Operaciones"}));
    code.Set(row, 0);
    putRow([](const BlotterColumn& column) { return Expr(column.heading); });
    code.ForEachRecord(desk.trades, [&] {
      putRow([&](const BlotterColumn& column) {
        const Expr value = desk.trades[column.field];
        // The spreadsheet takes a date for one when it is written month first.
        if (std::string_view(column.field) != "fecha") return value;
        return Builtin(Fn::FormatearFecha, {"%m/%d/%Y", "", value});
      });
    });
    code.Do(Builtin(Fn::XlFin));
  };
}

}  // namespace kiv::builder
