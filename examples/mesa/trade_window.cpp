// The ticket on which a trade is entered. Its fields are those of the record that it writes, kept
// in a record of its own: the open blotter reads the file's record again every two seconds, and
// would put another trade's values under the trader's hands.
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/builtins.h"
#include "builder/buttons.h"
#include "builder/fields.h"
#include "builder/file_statements.h"
#include "builder/window_statements.h"
#include "desk.h"

namespace kiv::builder {
namespace {

constexpr int kLabelColumn = 3;
constexpr int kFieldColumn = 14;
constexpr uint16_t kPriceLabel = 1;
constexpr uint16_t kYieldLabel = 2;
constexpr uint16_t kNumberLabel = 3;
constexpr uint16_t kMissingLabel = 4;
constexpr int kYieldColumn = 26;
constexpr int kUsualTerm = 2;
constexpr int kLongestTerm = 30;
// What the file says of a refusal: the time, the error's number, what failed, the file, the
// system's reason and where the program met it. It takes a line of the notice, or two.
constexpr int kLongestCause = 240;
constexpr int kCauseWidth = 110;  // columns
constexpr int kCauseRows = 2;
constexpr uint16_t kWrapped = 0x0400;  // of ObjectItem::displayFlags: a label's text takes its rows
constexpr int kNoticeWidth = kCauseWidth + 6;

// The trade being typed: one variable for each field of the file's record.
class TicketRecord {
 public:
  explicit TicketRecord(ProgramBuilder& program) {
    for (const Item& field : Trade_Fields()) {
      Item own = field;
      own.name = "ficha_" + field.name;
      fields_.push_back({field.name, program.Variable(own), Is_Text_Type(field.desc.type)});
    }
  }

  Expr operator[](std::string_view name) const {
    for (const Field& field : fields_) {
      if (field.name == name) return field.value;
    }
    throw std::logic_error("a trade has no field " + std::string(name));
  }

  // Each field empty, as a new ticket opens.
  void Clear(Code& code) const {
    for (const Field& field : fields_) code.Set(field.value, field.isText ? Expr("") : Expr(0));
  }

  // Into the file's record, to be written.
  void CopyTo(Code& code, const FileHandle& trades) const {
    for (const Field& field : fields_) code.Set(trades[field.name], field.value);
  }

 private:
  struct Field {
    std::string name;
    Expr value;
    bool isText;
  };
  std::vector<Field> fields_;
};

// The yield of the trade's clean price, by the financial library. Coupons are yearly.
void Set_Yield(Code& code, const Desk& desk, const TicketRecord& trades, const Expr& days) {
  constexpr int kYear = 360;
  constexpr int kPar = 100;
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
Body Show_Yield(const Desk& desk, const TicketRecord& trades, const Expr& days) {
  return [&desk, &trades, days](Code& code) {
    code.Set(trades["tir"], 0);
    code.If(trades["bono"] != "" && trades["precio"] > 0 && trades["fecha"] > DateValue("19000101"),
            [&] { Set_Yield(code, desk, trades, days); });
    RefreshLabel(code, kYieldLabel);
    RefreshLabel(code, kMissingLabel);
  };
}

// Aceptar stays grey while a field that a trade needs is empty, and a price of 0 is none: the line
// above it says what it waits for.
Expr Missing_Field(const TicketRecord& trades) {
  return Choose(trades["bono"] == "", "Aceptar espera el instrumento.",
                Choose(trades["nominal"] == 0, "Aceptar espera el nominal.",
                       Choose(trades["precio"] == 0, "Aceptar espera un precio mayor que 0.",
                              Choose(trades["fecha"] == 0, "Aceptar espera la fecha.", ""))));
}

void Add_Fields(const Desk& desk, const TicketRecord& trades, const FormHandle& ticket,
                const Expr& days) {
  int row = 2;
  const auto entry = [&](std::string_view label, std::string_view name) {
    ticket.Label(++row, kLabelColumn, label);
    return Entry(ticket, row, kFieldColumn, trades[name]);
  };

  const FieldHandle bond = entry("Instrumento", "bono").Required().ShowingDescriptions();
  bond.ListOf({ListedFrom(desk.bonds, {desk.bonds["codigo"], desk.bonds["nombre"]})});
  bond.OnChange([&desk, &trades, days](Code& code) {
    const Locator chosen = desk.bonds.Key().Equal({trades["bono"]}).Restoring().Otherwise(0);
    code.Set(trades["precio"], desk.bonds["precio"].In(chosen));
    RefreshLabel(code, kPriceLabel);
    Show_Yield(desk, trades, days)(code);
  });
  entry("Lado", "lado")
      .List({{"C", "Compra"}, {"V", "Venta"}})
      .ShowingDescriptions()
      .Initially("C");
  entry("Nominal", "nominal").Picture(kNominalPicture).Required().OnChange([](Code& code) {
    RefreshLabel(code, kMissingLabel);
  });
  const FieldHandle price = entry("Precio", "precio").Picture("999.000").Required().Initially(0);
  Labelled(price, kPriceLabel);
  price.OnChange(Show_Yield(desk, trades, days));
  ticket.Label(row, kYieldColumn, "TIR %");
  Labelled(ticket.Value(row, kYieldColumn + 6, trades["tir"]), kYieldLabel);
  // A trade settles before the bond matures.
  const Expr maturity =
      desk.bonds["vence"].In(desk.bonds.Key().Equal({trades["bono"]}).Restoring().Otherwise(0));
  entry("Fecha", "fecha")
      .Picture("DD/MM/YYYY")
      .Required()
      .Between(DateValue("19000101"), maturity)
      .OnChange(Show_Yield(desk, trades, days));
  entry("Plazo (días)", "plazo")
      .Picture("999")
      .Initially(kUsualTerm)
      .Between(0, kLongestTerm)
      .Spin();
  entry("Cliente", "cliente").UpperCase();
  entry("Notas", "notas").Lines(2, 32);
  Labelled(ticket.Value(row + 2, kFieldColumn, Missing_Field(trades)), kMissingLabel);
}

void Add_Cause(const FormHandle& notice, int row, const Expr& cause) {
  const ObjectHandle shown = notice.Value(row, 3, cause).At(row, 3, kCauseRows, kCauseWidth);
  shown.Item().displayFlags |= kWrapped;
}

// Says why the trade was not booked. The ticket stays, so that nothing typed is lost.
// `cause` is what the file said, which names it and the system's reason.
FormHandle Not_Booked_Notice(ProgramBuilder& program, const Expr& number, const Expr& cause) {
  const FormHandle notice =
      Unplaced(Form(program, "no_registrada", "Operación no registrada", 9, kNoticeWidth));
  notice.Value(2, 3, Join({"No se pudo registrar la operación ", number, "."}));
  notice.Label(3, 3, "El archivo de operaciones no admitió el registro:");
  Add_Cause(notice, 4, cause);
  notice.Label(6, 3, "La ficha sigue abierta: Aceptar lo intenta de nuevo.");
  Accepting(notice.Button(8, (kNoticeWidth - 12) / 2, "&Aceptar", 12));
  return notice;
}

// Another desk on the same folder took the number that the ticket showed.
FormHandle Renumbered_Notice(ProgramBuilder& program, const Expr& number) {
  const FormHandle notice = Unplaced(Form(program, "renumerada", "Operación registrada", 6, 56));
  notice.Label(2, 3, "Otra mesa tomó el número que mostraba la ficha.");
  notice.Value(3, 3, Join({"La operación quedó registrada con el número ", number, "."}));
  Accepting(notice.Button(5, 22, "&Aceptar", 12));
  return notice;
}

// Without its file the desk has nowhere to book a trade.
FormHandle Unavailable_Notice(ProgramBuilder& program, const Expr& cause) {
  const FormHandle notice =
      Unplaced(Form(program, "sin_archivo", "Operaciones no disponibles", 8, kNoticeWidth));
  notice.Label(2, 3, "No se pudo abrir ni crear el archivo de operaciones:");
  Add_Cause(notice, 3, cause);
  notice.Label(5, 3, "La mesa muestra los precios, pero no registra operaciones.");
  Accepting(notice.Button(7, (kNoticeWidth - 12) / 2, "&Aceptar", 12));
  return notice;
}

// True when a trade has the number. The ticket's record stays as it is.
void Find_Number(Code& code, const FileHandle& trades, const Expr& number, const Expr& found) {
  constexpr uint8_t kRestore = 1;
  code.Emit(Opcode::Occurs, {number, U8(kKeyMarker), trades.Key().Ref(), U8(kRestore), found});
}

// Writes the ticket's trade under the next free number. Several desks may share the file, so the
// number that the ticket showed may be gone by now: it is passed over, and so is one that another
// desk takes between the look and the write, which the file then refuses.
Body Book_Trade(const Desk& desk, const TicketRecord& ticket, const Expr& number,
                const Expr& days) {
  constexpr int kTries = 5;
  ProgramBuilder& program = desk.program;
  const Expr shown = program.Variable(Int32("operacion_mostrada"));
  const Expr tries = program.Variable(Int16("intentos"));
  const Expr failed = program.Variable(Int16("fallo"));
  const Expr taken = program.Variable(Int16("tomada"));
  const Expr cause = program.Variable(Text("causa_no_registrada", kLongestCause));
  const FormHandle notBooked = Not_Booked_Notice(program, number, cause);
  const FormHandle renumbered = Renumbered_Notice(program, number);
  return [&desk, &ticket, number, days, shown, tries, failed, taken, cause, notBooked,
          renumbered](Code& code) {
    const FileHandle& trades = desk.trades;
    Set_Yield(code, desk, ticket, days);
    code.Set(shown, number);
    code.Set(tries, 0);
    code.Set(failed, 1);
    code.While(failed != 0 && tries < kTries, [&] {
      code.Increment(tries);
      Find_Number(code, trades, number, taken);
      code.While(taken != 0, [&] {
        code.Increment(number);
        Find_Number(code, trades, number, taken);
      });
      ticket.CopyTo(code, trades);
      code.Set(trades["numero"], number);
      code.Set(failed, 0);
      const auto refused = [&] {
        code.Set(failed, 1);
        code.Set(cause, Builtin(Fn::TextoUltimoError));
      };
      code.Write(trades, {}, refused);
      // The file may have taken the record and still lose it with its transaction: the ticket
      // closes on a trade that is on the disk, which a desk killed right after it still has.
      code.If(failed == 0, [&] { Flush_Files(code, refused); });
      // A free number refused is the file's own failure, which another try would only repeat.
      code.If(failed != 0, [&] {
        Find_Number(code, trades, number, taken);
        code.If(taken == 0, [&] { code.Set(tries, kTries); });
      });
    });
    RefreshLabel(code, kNumberLabel);
    code.If(failed != 0, [&] {
      Accept(code, notBooked, {.modal = true});
      code.Emit(Opcode::Retry);
    });
    code.If(failed == 0 && number != shown, [&] { Accept(code, renumbered, {.modal = true}); });
  };
}

}  // namespace

Body New_Trade(Desk& desk) {
  const FileHandle& trades = desk.trades;
  const Expr number = desk.program.Variable(Int32("operacion"));
  const Expr days = desk.program.Variable(Int32("dias"));
  const TicketRecord record(desk.program);
  const FormHandle ticket = Unplaced(Form(desk.program, "operacion", "Nueva operación", 14, 52));
  WithFont(ticket.Label(1, kLabelColumn, "Operación"), kFormat, kTitleStyle);
  Labelled(WithFont(ticket.Value(1, kFieldColumn + 2, number), kFormat, kTitleStyle), kNumberLabel);
  Add_Fields(desk, record, ticket, days);
  Accepting(ticket.Button(13, kFieldColumn, "&Aceptar"));
  Cancelling(ticket.Button(13, kFieldColumn + 12, "&Cancelar"));

  const Expr unopened = desk.program.Variable(Int16("sin_archivo"));
  const Expr cause = desk.program.Variable(Text("causa_sin_archivo", kLongestCause));
  desk.program.Start([&trades, unopened, cause](Code& code) {
    code.Set(unopened, 0);
    code.Open(trades, [&] {
      code.Set(unopened, 1);
      code.Set(cause, Builtin(Fn::TextoUltimoError));
    });
  });
  Before(ticket, Phase::Capture, [&trades, &record, number](Code& code) {
    code.Set(trades["numero"], 0);
    code.Read(trades, {LookupMode::Last}, [] {});
    code.Set(number, trades["numero"] + 1);
    // What the last ticket held must not price this one.
    record.Clear(code);
  });
  After(ticket, Phase::Capture, Book_Trade(desk, record, number, days));
  const FormHandle unavailable = Unavailable_Notice(desk.program, cause);
  return [ticket, unopened, unavailable](Code& code) {
    code.If(
        unopened != 0, [&] { Accept(code, unavailable, {.modal = true}); },
        [&] { Accept(code, ticket, {.modal = true}); });
  };
}

}  // namespace kiv::builder
