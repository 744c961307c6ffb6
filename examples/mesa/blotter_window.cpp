// The day's trades in a live table, and the same as a spreadsheet.
#include <fmt/format.h>

#include "builder/blocks.h"
#include "builder/builtins.h"
#include "desk.h"

namespace kiv::builder {
namespace {

struct BlotterColumn {
  const char* heading;
  const char* field;
  int width;
  // In the spreadsheet: the width in characters and the number format, as the desk shows them.
  int sheetWidth;
  const char* numberFormat;
};

constexpr BlotterColumn kColumns[] = {{"N.º", "numero", 5, 6, "0"},
                                      {"Fecha", "fecha", 11, 12, "dd/mm/yyyy"},
                                      {"Instrumento", "bono", 11, 12, ""},
                                      {"Lado", "lado", 5, 5, ""},
                                      {"Nominal", "nominal", 16, 17, "#,##0"},
                                      {"Precio", "precio", 9, 9, "0.000"},
                                      {"TIR %", "tir", 7, 7, "0.000"},
                                      {"Cliente", "cliente", 20, 20, ""}};

}  // namespace

FormHandle Blotter_Window(Desk& desk) {
  constexpr int kStripe = RgbValue(238, 243, 250);
  const FormHandle window = Unplaced(Form(desk.program, "libro", "Libro de operaciones", 12, 86));
  const TableHandle table = Table(window, desk.trades, 1, 1, 12, 85)
                                .Striped(RgbValue(255, 255, 255), kStripe)
                                .ReloadsOnRedisplay();
  std::vector<TableOrder> orders;
  for (const BlotterColumn& column : kColumns) {
    table.Column(column.heading, desk.trades[column.field], column.width);
    orders.push_back({static_cast<int>(orders.size()) + 1});
  }
  table.OrderedBy(orders);
  // Another desk on the same folder books its trades in the same file, and says nothing: the open
  // blotter reads it again now and then.
  constexpr int kRereadPeriod = 2;  // seconds
  RedisplayedOn(window, desk.tradesMayHaveMoved);
  desk.program.Start([&desk](Code& code) {
    code.StartTimer(desk.tradesMayHaveMoved, Timing::Every, kRereadPeriod);
  });
  return window;
}

Body Export_Trades(Desk& desk) {
  return [&desk, row = desk.program.Variable(Int32("fila"))](Code& code) {
    // `formatOf` gives the format items of the cell just written.
    const auto putRow = [&](const std::function<Expr(const BlotterColumn&)>& valueOf,
                            const std::function<std::string(const BlotterColumn&)>& formatOf) {
      code.Increment(row);
      int number = 0;
      for (const BlotterColumn& column : kColumns) {
        code.Do(Builtin(Fn::XlCelda, {"", row, "", ++number, valueOf(column)}));
        if (const std::string items = formatOf(column); !items.empty())
          code.Do(Builtin(Fn::XlCaracterCelda, {items}));
      }
    };
    code.Do(Builtin(Fn::XlInicio, {"Operaciones"}));
    code.Set(row, 0);
    putRow([](const BlotterColumn& column) { return Expr(column.heading); },
           [](const BlotterColumn& column) { return fmt::format("B W({})", column.sheetWidth); });
    code.ForEachRecord(desk.trades, [&] {
      putRow(
          [&](const BlotterColumn& column) {
            const Expr value = desk.trades[column.field];
            // The spreadsheet takes a date for one when it is written month first.
            if (std::string_view(column.field) != "fecha") return value;
            return Builtin(Fn::FormatearFecha, {"%m/%d/%Y", "", value});
          },
          // After the value, which brings a format of its own.
          [](const BlotterColumn& column) {
            return *column.numberFormat == '\0' ? std::string()
                                                : fmt::format("P({})", column.numberFormat);
          });
    });
    code.Do(Builtin(Fn::XlFin));
  };
}

}  // namespace kiv::builder
