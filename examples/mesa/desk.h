// "mesa", a small bond desk. Each window is written by a source file of its own.
#pragma once

#include <array>

#include "builder/builder.h"
#include "builder/builtins.h"
#include "builder/forms.h"
#include "builder/network.h"
#include "builder/styles.h"

namespace kiv::builder {

struct Bond {
  const char* code;
  const char* name;
  const char* maturity;
  double coupon;
  double price;
};

inline constexpr std::array<Bond, 5> kBonds{{
    {"BTP0329", "Tesorería en pesos 2029", "20290301", 4.70, 99.215},
    {"BTP0933", "Tesorería en pesos 2033", "20330901", 6.00, 103.480},
    {"BTU0335", "Tesorería reajustable 2035", "20350301", 2.00, 96.730},
    {"BCP0631", "Banco Central 2031", "20310601", 5.25, 101.055},
    {"BHID-K", "Hidroeléctrica del Sur, serie K", "20381215", 3.85, 94.360},
}};

// The font styles, all of this format.
inline constexpr std::string_view kFormat = "formato08a";
inline constexpr std::string_view kTitleStyle = "titulo";
inline constexpr std::string_view kHeadingStyle = "bloque-encabezado";

// A bond desk trades nominals of up to hundreds of thousands of millions.
inline constexpr int kNominalDigits = 12;
inline constexpr const char* kNominalPicture = "999,999,999,999";

// The fields of a trade, as the file "operaciones" keeps them.
Items Trade_Fields();

// What the windows share.
struct Desk {
  ProgramBuilder& program;
  FileHandle bonds;      // codigo, nombre, vence, cupon, cierre, precio
  FileHandle trades;     // numero, fecha, bono, lado, nominal, precio, tir, plazo, cliente, notas
  Expr marketIsOpen;     // while it is, the feed's quotes move the prices
  uint16_t pricesMoved;  // an event
  Expr feedKey;          // what the feed's messages must carry
  Expr reception;        // a PriceReception: whether the quotes reach the board
  uint16_t tradesMayHaveMoved;  // an event, now and then: another desk may have booked a trade
};

// Values of Desk::reception, which the status line shows.
enum PriceReception {
  kReceiving = 0,
  kPortTaken = 1,      // the port of QZLPORT could not be opened: no feed can reach the desk
  kQuotesRefused = 2,  // quotes arrive without the desk's key
  kNoQuotes = 3        // no quote has come for a while: no feed, or a desk that listens nowhere
};

// True for a message of the feed that was started with the desk.
Expr From_Own_Feed(const Desk& desk, const MessageHandle& message);

// Declares the data, and fills it at start-up.
Desk Open_Desk(ProgramBuilder& program);

// The prices come from "cotizador", a program of their own. It connects to the desk, which listens
// on the port of its setting QZLPORT, on loopback unless QZLADDR names another address, and sends
// one bond's quote at a time: message 100, with the items "codigo" and "precio".
inline constexpr std::string_view kQuoteLinkType = "COMPRESS";
// The link hides nothing, and anyone who reaches the port may send. Whoever starts the two hands
// both, in their environment, a secret of its own making, which the feed puts in every message
// as the item "clave"; the desk takes only messages that carry it, and none while it has no key.
inline constexpr std::string_view kFeedKeySetting = "CLAVE_COTIZADOR";
inline Expr Feed_Key() { return Builtin(Fn::RecuperarVariable, {kFeedKeySetting}); }
MessageHandle Quote_Message(ProgramBuilder& program);
// The bond future's trades, from the session's opening on: message 101, with the items "hora",
// "precio", "contratos" and "clave".
MessageHandle Future_Trade_Message(ProgramBuilder& program);
inline constexpr double kFuturePreviousClose = 101.25;
// The desk takes the quotes while the market is open. A desk without a feed keeps its prices.
void Receive_Quotes(const Desk& desk);

FormHandle About_Window(Desk& desk);
FormHandle Blotter_Window(Desk& desk);
Body Export_Trades(Desk& desk);
FormHandle Chart_Window(Desk& desk);
// The day's closing prices and trades. `destination` tells the report generator what to do with
// them.
ObjectHandle Closing_Report(Desk& desk, const Expr& destination);
// Shows the closing report, or tells the trader why it cannot be made.
Body Show_Closing_Report(Desk& desk);
// The day's orders, which arrive, fill and go while the market is open.
FormHandle Orders_Window(Desk& desk);
FormHandle Main_Window(Desk& desk);
// Asks before the desk ends, and ends it, with its feed, on a yes.
Body Ask_To_Quit(Desk& desk);
// Takes one trade on a ticket and writes it to the file "operaciones", or says why the desk
// cannot when that file could not be opened.
Body New_Trade(Desk& desk);

}  // namespace kiv::builder
