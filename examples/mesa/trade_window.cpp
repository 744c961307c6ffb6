// The ticket on which a trade is entered. Its fields are those of the record that it writes.
#include "builder/builtins.h"
#include "builder/buttons.h"
#include "builder/fields.h"
#include "builder/window_statements.h"
#include "desk.h"

namespace kiv::builder {
namespace {

constexpr int kLabelColumn = 3;
constexpr int kFieldColumn = 14;
constexpr uint16_t kPriceLabel = 1;
constexpr uint16_t kYieldLabel = 2;
constexpr int kYieldColumn = 26;
constexpr int kUsualTerm = 2;
constexpr int kLongestTerm = 30;

// The yield of the trade's clean price, by the financial library. Coupons are yearly.
void Set_Yield(Code& code, const Desk& desk, const Expr& days) {
  constexpr int kYear = 360;
  constexpr int kPar = 100;
  const FileHandle& trades = desk.trades;
  const Expr coupon = desk.bonds["cupon"];
  code.Read(desk.bonds, desk.bonds.Key().Equal({trades["bono"]}));
  code.Set(days, Builtin(Fn::Dias360, {trades["fecha"], desk.bonds["vence"]}));
  code.Do(Builtin(Fn::Funcion, {"BORRAR_TABLA_DESARROLLO", 0}));
  code.Do(Builtin(Fn::Funcion, {"ACTUALIZAR_TABLA_DESARROLLO", 1, coupon + kPar, days}));
  code.While(days > kYear, [&] {
    code.Set(days, days - kYear);
    code.Do(Builtin(Fn::Funcion, {"ACTUALIZAR_TABLA_DESARROLLO", 1, coupon, days}));
  });
  const Expr accrued = coupon * (Expr(kYear) - days) / kYear;
  const Expr yield = Builtin(
      Fn::Funcion, {"ENCONTRAR_TIR_PARA_PRECIO", 1, trades["precio"], kPar, accrued, kYear});
  // A stored number is cut to its decimals unless it is rounded.
  code.Set(trades["tir"], Builtin(Fn::Redondear, {3, yield}));
}

// The yield follows the bond, the price and the date while they are typed.
Body Show_Yield(const Desk& desk, const Expr& days) {
  return [&desk, days](Code& code) {
    const FileHandle& trades = desk.trades;
    code.Set(trades["tir"], 0);
    code.If(trades["bono"] != "" && trades["precio"] > 0 && trades["fecha"] > DateValue("19000101"),
            [&] { Set_Yield(code, desk, days); });
    RefreshLabel(code, kYieldLabel);
  };
}

void Add_Fields(const Desk& desk, const FormHandle& ticket, const Expr& days) {
  const FileHandle& trades = desk.trades;
  int row = 2;
  const auto entry = [&](std::string_view label, std::string_view name) {
    ticket.Label(++row, kLabelColumn, label);
    return Entry(ticket, row, kFieldColumn, trades[name]);
  };

  const FieldHandle bond = entry("Instrumento", "bono").Required().ShowingDescriptions();
  bond.ListOf({ListedFrom(desk.bonds, {desk.bonds["codigo"], desk.bonds["nombre"]})});
  bond.OnChange([&](Code& code) {
    const Locator chosen = desk.bonds.Key().Equal({trades["bono"]}).Restoring().Otherwise(0);
    code.Set(trades["precio"], desk.bonds["precio"].In(chosen));
    RefreshLabel(code, kPriceLabel);
    Show_Yield(desk, days)(code);
  });
  entry("Lado", "lado")
      .List({{"C", "Compra"}, {"V", "Venta"}})
      .ShowingDescriptions()
      .Initially("C");
  entry("Nominal", "nominal").Picture("999,999,999").Required();
  const FieldHandle price = entry("Precio", "precio").Picture("999.000").Required().Initially(0);
  Labelled(price, kPriceLabel);
  price.OnChange(Show_Yield(desk, days));
  ticket.Label(row, kYieldColumn, "TIR %");
  Labelled(ticket.Value(row, kYieldColumn + 6, trades["tir"]), kYieldLabel);
  // A trade settles before the bond matures.
  const Expr maturity =
      desk.bonds["vence"].In(desk.bonds.Key().Equal({trades["bono"]}).Restoring().Otherwise(0));
  entry("Fecha", "fecha")
      .Picture("DD/MM/YYYY")
      .Required()
      .Between(DateValue("19000101"), maturity)
      .OnChange(Show_Yield(desk, days));
  entry("Plazo (días)", "plazo")
      .Picture("999")
      .Initially(kUsualTerm)
      .Between(0, kLongestTerm)
      .Spin();
  entry("Cliente", "cliente").UpperCase();
  entry("Notas", "notas").Lines(2, 32);
}

}  // namespace

FormHandle Trade_Window(Desk& desk) {
  const FileHandle& trades = desk.trades;
  const Expr number = desk.program.Variable(Int32("operacion"));
  const Expr days = desk.program.Variable(Int32("dias"));
  const FormHandle ticket = Unplaced(Form(desk.program, "operacion", "Nueva operación", 14, 52));
  WithFont(ticket.Label(1, kLabelColumn, "Operación"), kFormat, kTitleStyle);
  WithFont(ticket.Value(1, kFieldColumn + 2, number), kFormat, kTitleStyle);
  Add_Fields(desk, ticket, days);
  Accepting(ticket.Button(13, kFieldColumn, "&Aceptar"));
  Cancelling(ticket.Button(13, kFieldColumn + 12, "&Cancelar"));

  desk.program.Start([&](Code& code) { code.Open(trades); });
  Before(ticket, Phase::Capture, [&](Code& code) {
    code.Set(trades["numero"], 0);
    code.Read(trades, {LookupMode::Last}, [] {});
    code.Set(number, trades["numero"] + 1);
    // The last trade's record is only read for its number: what it held must not price this one.
    code.Set(trades["bono"], "");
    code.Set(trades["fecha"], 0);
    code.Set(trades["tir"], 0);
  });
  After(ticket, Phase::Capture, [&](Code& code) {
    code.Set(trades["numero"], number);
    Set_Yield(code, desk, days);
    code.Write(trades);
  });
  return ticket;
}

}  // namespace kiv::builder
