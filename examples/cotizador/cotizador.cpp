// "cotizador", the bond desk's price feed. It has no windows. It connects to the desk at the
// address of its setting DIRECCION_MESA and sends it the day's prices, each a step of a random
// walk: a bond's quote twice a second, which it logs, and a trade of the bond future each second.
// It ends when the desk does. Each message carries the secret of its setting CLAVE_COTIZADOR, by
// which the desk knows it.
#include "builder/builtins.h"
#include "desk.h"

namespace kiv::builder {
namespace {

constexpr int kMultiplier = 75;
constexpr int kModulus = 65537;

void Draw(Code& code, const Expr& random) { code.Set(random, random * kMultiplier % kModulus); }

void Write_Quotes(ProgramBuilder& program, const Expr& linked) {
  constexpr double kPeriod = 0.5;   // seconds
  constexpr int kLongestStep = 20;  // thousandths
  const MessageHandle quote = Quote_Message(program);
  const FileHandle prices =
      program.MemoryFile("precios", {Text("codigo", 8), Decimal("precio", 3, 3)}, Key("codigo"));
  const Expr random = program.Variable(Int32("azar"));
  const uint16_t tick = program.Event();
  program.Start([&](Code& code) {
    code.Open(prices);
    for (const Bond& bond : kBonds) code.Write(prices, {bond.code, bond.price});
    code.Set(random, 1);
    code.OnEvent(tick, [&] {
      code.If(linked, [&] {
        Draw(code, random);
        code.Read(prices, Numbered(random % kBonds.size() + 1));
        const Expr step = random % (2 * kLongestStep + 1) - kLongestStep;
        code.Set(prices["precio"], prices["precio"] + step / 1000);
        code.Rewrite(prices);
        code.Set(quote["codigo"], prices["codigo"]);
        code.Set(quote["precio"], prices["precio"]);
        code.Set(quote["clave"], Feed_Key());
        Send(code, quote, "$");
        code.Print(Join({prices["codigo"], " ", prices["precio"]}));
      });
    });
    code.StartTimer(tick, Timing::Every, kPeriod);
  });
}

// The future's session runs on a clock of its own, which is fast. The procedure that it gives sends
// the session from its opening to the middle of the day at once; from there a trade follows each
// second until the close, when the session opens again.
ProcedureHandle Write_Session(ProgramBuilder& program, const Expr& linked) {
  constexpr int kHour = 3600;
  constexpr int kOpening = 9 * kHour + 1;
  constexpr int kHistoryEnd = 14 * kHour;
  constexpr int kClosing = 18 * kHour;
  constexpr int kSecondsPerTrade = 20;
  constexpr int kLongestStep = 12;  // thousandths
  constexpr int kLargestLot = 31;
  const MessageHandle trade = Future_Trade_Message(program);
  const Expr random = program.Variable(Int32("azar_futuro"));
  const Expr clock = program.Variable(Int32("reloj_futuro"));
  const Expr price = program.Variable(Decimal("precio_futuro", 3, 3));

  const ProcedureHandle next = program.Procedure("transar_futuro", [&](Code& code) {
    Draw(code, random);
    code.Set(price, price + (random % (2 * kLongestStep + 1) - kLongestStep) / 1000);
    const Expr lot = random % kLargestLot;
    code.Set(trade["hora"], Builtin(Fn::SegundosAHora, {clock}));
    code.Set(trade["precio"], price);
    code.Set(trade["contratos"], lot * lot * lot % 997 + 1);
    code.Set(trade["clave"], Feed_Key());
    Send(code, trade, "$");
    code.Set(clock, clock + kSecondsPerTrade);
  });
  const ProcedureHandle open = program.Procedure("abrir_futuro", [&](Code& code) {
    code.Set(clock, kOpening);
    code.Set(price, kFuturePreviousClose);
    code.While(clock < kHistoryEnd, [&] { code.Call(next); });
  });
  const uint16_t second = program.Event();
  program.Start([&](Code& code) {
    code.Set(random, 7);
    code.OnEvent(second, [&] {
      code.If(linked, [&] {
        code.Call(next);
        code.If(clock > kClosing, [&] { code.Call(open); });
      });
    });
    code.StartTimer(second, Timing::Every, 1);
  });
  return open;
}

void Write_Feed(ProgramBuilder& program) {
  constexpr int kRetry = 1;  // seconds
  program.Header().networkFlags = kDirectNode;
  const MessageHandle notice = Net_Event_Message(program);
  const Expr linked = program.Variable(Int16("enlazado"));
  const uint16_t retry = program.Event();
  Write_Quotes(program, linked);
  const ProcedureHandle openSession = Write_Session(program, linked);

  const auto connect = [&](Code& code) {
    const Expr address = Builtin(Fn::RecuperarVariable, {"DIRECCION_MESA"});
    Connect(code, {"$", address, kQuoteLinkType}, [&] {
      code.Print(Join({"No hay mesa en DIRECCION_MESA=", address}));
      code.Finish();
    });
  };
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["equipo"] == "ME00", [&] {
      code.If(notice["evento"] == kConnectedEvent, [&] {
        code.Set(linked, 1);
        code.Call(openSession);
      });
      code.If(notice["evento"] == kDisconnectedEvent, [&] {
        code.Print("La mesa ha terminado.");
        code.Finish();
      });
      code.If(notice["evento"] == kConnectFailedEvent,
              [&] { code.StartTimer(retry, Timing::After, kRetry); });
    });
  });
  program.Start([&](Code& code) {
    code.OnEvent(retry, [&] { connect(code); });
    Name_Node(code, "0100");
    connect(code);
    Serve(code);
  });
}

}  // namespace
}  // namespace kiv::builder

int main(int argc, char** argv) {
  kiv::builder::ProgramBuilder program("cotizador");
  kiv::builder::Write_Feed(program);
  return kiv::builder::Sample_Main(argc, argv, program);
}
