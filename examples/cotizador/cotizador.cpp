// "cotizador", the bond desk's price feed. It has no windows. It connects to the desk at the
// address of its setting DIRECCION_MESA and sends it a quote twice a second: one bond's price takes
// a step of a random walk. It logs each quote that it sends, and ends when the desk does.
#include "builder/builtins.h"
#include "desk.h"

namespace kiv::builder {
namespace {

void Write_Feed(ProgramBuilder& program) {
  constexpr double kPeriod = 0.5;  // seconds
  constexpr int kRetry = 1;        // seconds
  constexpr int kMultiplier = 75;
  constexpr int kModulus = 65537;
  constexpr int kLongestStep = 20;  // thousandths
  program.Header().networkFlags = kDirectNode;
  const MessageHandle notice = Net_Event_Message(program);
  const MessageHandle quote = Quote_Message(program);
  const FileHandle prices =
      program.MemoryFile("precios", {Text("codigo", 8), Decimal("precio", 3, 3)}, Key("codigo"));
  const Expr random = program.Variable(Int32("azar"));
  const Expr linked = program.Variable(Int16("enlazado"));
  const uint16_t tick = program.Event();
  const uint16_t retry = program.Event();

  const auto connect = [&](Code& code) {
    const Expr address = Builtin(Fn::RecuperarVariable, {"DIRECCION_MESA"});
    Connect(code, {"$", address, kQuoteLinkType}, [&] {
      code.Print(Join({"No hay mesa en DIRECCION_MESA=", address}));
      code.Finish();
    });
  };
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["equipo"] == "ME00", [&] {
      code.If(notice["evento"] == kConnectedEvent, [&] { code.Set(linked, 1); });
      code.If(notice["evento"] == kDisconnectedEvent, [&] {
        code.Print("La mesa ha terminado.");
        code.Finish();
      });
      code.If(notice["evento"] == kConnectFailedEvent,
              [&] { code.StartTimer(retry, Timing::After, kRetry); });
    });
  });
  program.Start([&](Code& code) {
    code.Open(prices);
    for (const Bond& bond : kBonds) code.Write(prices, {bond.code, bond.price});
    code.Set(random, 1);
    code.OnEvent(retry, [&] { connect(code); });
    code.OnEvent(tick, [&] {
      code.If(linked, [&] {
        code.Set(random, random * kMultiplier % kModulus);
        code.Read(prices, Numbered(random % kBonds.size() + 1));
        const Expr step = random % (2 * kLongestStep + 1) - kLongestStep;
        code.Set(prices["precio"], prices["precio"] + step / 1000);
        code.Rewrite(prices);
        code.Set(quote["codigo"], prices["codigo"]);
        code.Set(quote["precio"], prices["precio"]);
        Send(code, quote, "$");
        code.Print(Join({prices["codigo"], " ", prices["precio"]}));
      });
    });
    code.StartTimer(tick, Timing::Every, kPeriod);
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
