// The bond future's session in candles of five minutes, with two averages and the volume.
#include "builder/builtins.h"
#include "builder/charts.h"
#include "builder/file_statements.h"
#include "builder/window_statements.h"
#include "desk.h"

namespace kiv::builder {
namespace {

constexpr int kHour = 3600;
constexpr int kOpening = 9 * kHour + 1;
constexpr int kHistoryEnd = 14 * kHour;
constexpr int kClosing = 18 * kHour;
constexpr int kSecondsPerTrade = 20;  // of the session's own clock, which runs fast
constexpr double kPreviousClose = 101.25;
constexpr uint16_t kReadingLabel = 40;

// A random walk, with one more trade each second.
FileHandle Write_Session(const Desk& desk) {
  constexpr int kMultiplier = 75;
  constexpr int kModulus = 65537;
  constexpr int kLongestStep = 12;  // thousandths
  constexpr int kLargestLot = 31;
  ProgramBuilder& program = desk.program;
  const FileHandle trades = program.MemoryFile(
      "futuro", {Time("hora"), Decimal("precio", 3, 3), Int32("contratos")}, Key("hora"));
  const Expr random = program.Variable(Int32("azar_futuro"));
  const Expr clock = program.Variable(Int32("reloj_futuro"));
  const Expr price = program.Variable(Decimal("precio_futuro", 3, 3));

  const ProcedureHandle trade = program.Procedure("transar_futuro", [&](Code& code) {
    code.Set(random, random * kMultiplier % kModulus);
    code.Set(price, price + (random % (2 * kLongestStep + 1) - kLongestStep) / 1000);
    const Expr lot = random % kLargestLot;
    code.Write(trades, {Builtin(Fn::SegundosAHora, {clock}), price, lot * lot * lot % 997 + 1});
    code.Set(clock, clock + kSecondsPerTrade);
  });
  const ProcedureHandle open = program.Procedure("abrir_futuro", [&](Code& code) {
    Empty_File(code, trades);
    code.Set(clock, kOpening);
    code.Set(price, kPreviousClose);
    code.While(clock < kHistoryEnd, [&] { code.Call(trade); });
  });
  const uint16_t second = program.Event();
  program.Start([&](Code& code) {
    code.Open(trades);
    code.Set(random, 7);
    code.Call(open);
    code.OnEvent(second, [&] {
      code.If(desk.marketIsOpen, [&] { code.Call(trade); });
      code.If(clock > kClosing, [&] { code.Call(open); });
    });
    code.StartTimer(second, Timing::Every, 1);
  });
  return trades;
}

// The line above the chart spells out the candle under the mouse.
void Add_Reading(const FormHandle& window, const SeriesHandle& candles) {
  Exprs texts;
  for (const char* name : {"vela_hora", "vela_cierre", "vela_apertura", "vela_alto", "vela_bajo"}) {
    texts.push_back(window.Program().Variable(Text(name, 12)));
  }
  const Expr reading = Join({texts[0], "    Apertura ", texts[2], "    Máximo ", texts[3],
                             "    Mínimo ", texts[4], "    Cierre ", texts[1]});
  const Expr hint = "Señale una vela para leerla. La rueda acerca; arrastre para desplazarse.";
  Labelled(window.Value(1, 2, Choose(texts[0] == "", hint, reading)), kReadingLabel);
  candles.OnCursor(texts, [](Code& code) { RefreshLabel(code, kReadingLabel); });
}

}  // namespace

FormHandle Chart_Window(Desk& desk) {
  const FileHandle trades = Write_Session(desk);
  const FormHandle window = Form(desk.program, "grafico", "Futuro del bono a 10 años", 25, 110);
  const ChartHandle chart = ChartIn(window, 2, 1, 24, 109, "mesa").WithZoomButtons();
  chart.Title("Futuro del bono a 10 años · 5 minutos");

  const SeriesHandle candles =
      chart.Series("Precio", trades, {trades["hora"], trades["precio"], trades["contratos"]})
          .Candles(TimeValue("090000"), TimeValue("000500"))
          .OnSecondaryY()
          .Line(SeriesLine::Last, "$(v)")
          .Line(SeriesLine::Maximum, "~Máximo $(v)");
  chart.Derived("Media de 12", DerivedSeries::SimpleAverage, 12);
  chart.Derived("Exponencial de 5", DerivedSeries::ExponentialAverage, 5);
  chart.Derived("Contratos", DerivedSeries::Volume);

  chart.Axis(0, ChartAxisId::SecondaryY)
      .Format("0.000")
      .Line(kPreviousClose, "$(v)~Cierre anterior");
  chart.Axis(1, ChartAxisId::SecondaryY).Format("#,##0");
  for (size_t pane : {0, 1}) {
    chart.Axis(pane, ChartAxisId::X).Crosshair();
    chart.Axis(pane, ChartAxisId::SecondaryY).Crosshair();
  }
  Add_Reading(window, candles);
  return window;
}

}  // namespace kiv::builder
