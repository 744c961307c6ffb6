#include "builder/builtins.h"
#include "desk.h"

namespace kiv::builder {
namespace {

constexpr int kKeyLength = 32;
constexpr std::string_view kListenAddressSetting = "QZLADDR";
// The feed sends a quote twice a second; a desk that has had none for this long gets no prices,
// whatever the reason: no feed started, or none that reaches it, or no port to listen on.
constexpr int kLongestSilence = 5;  // seconds

}  // namespace

MessageHandle Quote_Message(ProgramBuilder& program) {
  constexpr int kQuote = 100;
  return program.Message(kQuote,
                         {Text("codigo", 8), Decimal("precio", 3, 3), Text("clave", kKeyLength)});
}

MessageHandle Future_Trade_Message(ProgramBuilder& program) {
  constexpr int kFutureTrade = 101;
  return program.Message(kFutureTrade, {Time("hora"), Decimal("precio", 3, 3), Int32("contratos"),
                                        Text("clave", kKeyLength)});
}

Expr From_Own_Feed(const Desk& desk, const MessageHandle& message) {
  return desk.feedKey != "" && message["clave"] == desk.feedKey;
}

void Receive_Quotes(const Desk& desk) {
  ProgramBuilder& program = desk.program;
  program.Header().networkFlags = kServerNode;
  const MessageHandle quote = Quote_Message(program);
  // A feed that comes or goes is no news for the trader. The scheduler's request to end comes
  // this way too, as the desk is on the network: at its "down" time the day is over.
  const MessageHandle notice = Net_Event_Message(program);
  const Expr heard = program.Variable(Int16("cotizacion_oida"));
  const uint16_t check = program.Event();
  On_Arrival(program, notice, [&desk, notice](Code& code) {
    code.If(notice["evento"] == kCloseRequestEvent, [&] { code.Finish(); });
    // The desk links to no other node than the one through which it listens, whose link always
    // fails. Any other failure is the listener's: the port is taken, and no feed can reach it.
    code.If(notice["evento"] == kConnectFailedEvent && notice["equipo"] != kListeningNode, [&] {
      code.Set(desk.reception, kPortTaken);
      code.Raise(desk.pricesMoved);
    });
  });
  On_Arrival(program, quote, [&](Code& code) {
    const Label done = code.NewLabel();
    code.If(!From_Own_Feed(desk, quote), [&] {
      code.Print(Join({"Cotización rechazada de ", Sender()}));
      code.If(desk.reception != kQuotesRefused, [&] {
        code.Set(desk.reception, kQuotesRefused);
        code.Raise(desk.pricesMoved);
      });
      code.Goto(done);
    });
    code.Set(heard, 1);
    code.If(desk.reception == kQuotesRefused || desk.reception == kNoQuotes, [&] {
      code.Set(desk.reception, kReceiving);
      code.Raise(desk.pricesMoved);
    });
    code.If(!desk.marketIsOpen, [&] { code.Goto(done); });
    code.Read(desk.bonds, desk.bonds.Key().Equal({quote["codigo"]}), [&] { code.Goto(done); });
    code.Set(desk.bonds["precio"], quote["precio"]);
    code.Rewrite(desk.bonds);
    code.Raise(desk.pricesMoved);
    code.Bind(done);
  });
  program.Start([&desk, heard, check](Code& code) {
    code.Set(heard, 0);
    code.OnEvent(check, [&] {
      code.If(heard == 0 && desk.reception == kReceiving, [&] {
        code.Set(desk.reception, kNoQuotes);
        code.Raise(desk.pricesMoved);
      });
      code.Set(heard, 0);
    });
    code.StartTimer(check, Timing::Every, kLongestSilence);
    // The feed runs on this machine. Another address to listen on has to be named.
    code.If(Builtin(Fn::RecuperarVariable, {kListenAddressSetting}) == "", [&] {
      code.Do(Builtin(Fn::AsignarVariable, {kListenAddressSetting, "127.0.0.1"}));
    });
    Listen(code, kQuoteLinkType);
  });
}

}  // namespace kiv::builder
