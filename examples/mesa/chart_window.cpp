// The bond future's session in candles of five minutes, with two averages and the volume.
#include "builder/builtins.h"
#include "builder/charts.h"
#include "builder/file_statements.h"
#include "builder/window_statements.h"
#include "desk.h"

namespace kiv::builder {
namespace {

// Ties the reading to its refresh: Add_Reading gives the value this number and the cursor handler
// refreshes by it, so both must use the same one.
constexpr uint16_t kReadingLabel = 40;

// The feed sends the session from its opening, then a trade at a time. A trade that is earlier
// than the last begins a new session.
FileHandle Receive_Session(const Desk& desk) {
  ProgramBuilder& program = desk.program;
  const FileHandle trades = program.MemoryFile(
      "futuro", {Time("hora"), Decimal("precio", 3, 3), Int32("contratos")}, Key("hora"));
  // Time of the last trade accepted. A message that is refused below changes neither this nor the
  // file.
  const Expr last = program.Variable(Time("hora_futuro"));
  const MessageHandle trade = Future_Trade_Message(program);
  On_Arrival(program, trade, [&](Code& code) {
    code.If(desk.marketIsOpen && From_Own_Feed(desk, trade), [&] {
      // Must run before last is overwritten. When the feed passes from 17:59:41 back to 09:00:01,
      // the file is emptied first, so the new session's opening trade is kept and the old candles
      // go.
      code.If(trade["hora"] < last, [&] { Empty_File(code, trades); });
      code.Set(last, trade["hora"]);
      code.Write(trades, {trade["hora"], trade["precio"], trade["contratos"]});
    });
  });
  program.Start([&](Code& code) { code.Open(trades); });
  return trades;
}

// The line above the chart spells out the candle under the mouse.
void Add_Reading(const FormHandle& window, const SeriesHandle& candles) {
  Exprs texts;
  // The order matters: the cursor fills these by position, and the reading picks them by index,
  // with the close at 1 although it is shown last.
  for (const char* name : {"vela_hora", "vela_cierre", "vela_apertura", "vela_alto", "vela_bajo"}) {
    texts.push_back(window.Program().Variable(Text(name, 12)));
  }
  const Expr reading = Join({texts[0], "    Apertura ", texts[2], "    Máximo ", texts[3],
                             "    Mínimo ", texts[4], "    Cierre ", texts[1]});
  const Expr hint = "Señale una vela para leerla. La rueda acerca; arrastre para desplazarse.";
  // An empty time means that no candle has been read, so the hint takes the place of the prices.
  Labelled(window.Value(1, 2, Choose(texts[0] == "", hint, reading)), kReadingLabel);
  candles.OnCursor(texts, [](Code& code) { RefreshLabel(code, kReadingLabel); });
}

}  // namespace

FormHandle Chart_Window(Desk& desk) {
  const FileHandle trades = Receive_Session(desk);
  const FormHandle window =
      Unplaced(Form(desk.program, "grafico", "Futuro del bono a 10 años", 25, 110));
  const ChartHandle chart = ChartIn(window, 2, 1, 24, 109, "mesa").WithZoomButtons();
  chart.Title("Futuro del bono a 10 años · 5 minutos");

  // Candles start at nine and span five minutes. The feed's trades are 20 seconds apart on its own
  // clock, so a full candle gathers 15 of them.
  const SeriesHandle candles =
      chart.Series("Precio", trades, {trades["hora"], trades["precio"], trades["contratos"]})
          .Candles(TimeValue("090000"), TimeValue("000500"))
          .OnSecondaryY()
          .Line(SeriesLine::Last, "$(v)")
          .Line(SeriesLine::Maximum, "~Máximo $(v)");
  // The periods count candles: 12 of five minutes make an hour, and 5 make 25 minutes.
  chart.Derived("Media de 12", DerivedSeries::SimpleAverage, 12);
  chart.Derived("Exponencial de 5", DerivedSeries::ExponentialAverage, 5);
  chart.Derived("Contratos", DerivedSeries::Volume);

  // The candles are drawn against the secondary scale, so the format and the line of the previous
  // close belong to that axis, not to the primary one.
  chart.Axis(0, ChartAxisId::SecondaryY)
      .Format("0.000")
      .Line(kFuturePreviousClose, "$(v)~Cierre anterior");
  chart.Axis(1, ChartAxisId::SecondaryY).Format("#,##0");
  for (size_t pane : {0, 1}) {
    chart.Axis(pane, ChartAxisId::X).Crosshair();
    chart.Axis(pane, ChartAxisId::SecondaryY).Crosshair();
  }
  Add_Reading(window, candles);
  return window;
}

}  // namespace kiv::builder
