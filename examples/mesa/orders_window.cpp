// The order book: a table that follows a file while simulated clients keep changing it.
#include "builder/blocks.h"
#include "builder/fields.h"
#include "desk.h"

namespace kiv::builder {
namespace {

constexpr uint16_t kKeyDelete = 46;
constexpr int kFirstOrders = 24;
constexpr int kMostOrders = 60;
constexpr int kLot = 250'000;
constexpr const char* kAmountPicture = "999,999,999";

constexpr int kWhite = RgbValue(255, 255, 255);
constexpr int kStripe = RgbValue(243, 247, 252);
constexpr int kGreen = RgbValue(0, 128, 64);
constexpr int kRed = RgbValue(192, 32, 32);
constexpr int kGrey = RgbValue(128, 134, 142);
constexpr int kAmber = RgbValue(255, 208, 96);

// Numbered from 1 in the order in which Add_Columns creates the columns. Titles, footer and sort
// orders refer to columns by these numbers, so a column moved there must move here too.
enum Column { kNumber = 1, kClient, kBond, kSide, kPrice, kAmount, kFilled, kPending, kState };

// What the simulation and the table share: the file of orders, the state of the random sequence
// and the last number given out.
struct Book {
  const Desk& desk;
  FileHandle orders;
  Expr random;
  Expr lastNumber;

  // Computed from two stored fields and never stored itself, so it cannot disagree with them.
  Expr Pending() const { return orders["nominal"] - orders["ejecutado"]; }
};

// From 7 the sequence runs 525, 39375, 3960. As 65537 is prime, a start other than 0 never reaches
// 0, where the sequence would stick. The product stays below five million, well within an Int32.
void Draw_Lot(Code& code, const Book& book) { code.Set(book.random, book.random * 75 % 65537); }

// A single draw decides every field through different remainders. A draw of 525 gives AFP
// Cordillera, Venta, 0.007 above the bond's price and 14 lots, or 3,500,000.
void Enter_Order(Code& code, const Book& book) {
  const FileHandle& bonds = book.desk.bonds;
  const Expr& random = book.random;
  Draw_Lot(code, book);
  code.Increment(book.lastNumber);
  // The remainder plus 1 runs from 1 to the number of bonds. This read makes the chosen bond
  // current, and the code and price written below come from it.
  code.Read(bonds, Numbered(random % kBonds.size() + 1));
  // Remainders 0 and 1, 2 and 3, and 4 and 5 pick the first three clients; only 6 is left for the
  // last, which therefore trades about half as often.
  const Expr client = Choose(random % 7 < 2, "AFP Cordillera",
                             Choose(random % 7 < 4, "Banco del Litoral",
                                    Choose(random % 7 < 6, "Fondo Araucaria", "Seguros Austral")));
  // The values follow the field order of the file declared in Orders_Window, ending with nothing
  // filled. Amounts run from 2 to 20 lots, 500,000 to 5,000,000.
  code.Write(book.orders,
             {book.lastNumber, client, bonds["codigo"], Choose(random % 2 == 0, "Compra", "Venta"),
              bonds["precio"] + (random % 61 - 30) / 1000, (random % 19 + 2) * kLot, 0});
}

// One order fills a little more; a full one leaves the book at its next turn.
void Work_An_Order(Code& code, const Book& book) {
  Draw_Lot(code, book);
  // Picks among the last 60 numbers. With 100 as the last and a draw of 525, the search starts at
  // 55 and takes the next higher order if 55 is gone. When there is none, the turn does nothing.
  const Locator some = book.orders.Key().AtLeast({book.lastNumber - book.random % kMostOrders});
  const Label done = code.NewLabel();
  code.Read(book.orders, some, [&] { code.Goto(done); });
  code.If(
      book.Pending() == 0, [&] { code.Delete(book.orders); },
      [&] {
        // At most four lots, 1,000,000, are filled at a time. An order for 3,500,000 needs four
        // turns, the last for 500,000, and is deleted on a fifth, so it can be seen as Completa in
        // between.
        code.Set(
            book.orders["ejecutado"],
            book.orders["ejecutado"] + Choose(book.Pending() > 4 * kLot, 4 * kLot, book.Pending()));
        code.Rewrite(book.orders);
      });
  code.Bind(done);
}

void Expire_Oldest_Order(Code& code, const Book& book) {
  code.Read(book.orders, First());
  // With 100 as the last number, 39 goes and 40 stays. One deletion a turn keeps pace with the one
  // order that each turn enters.
  code.If(book.orders["numero"] < book.lastNumber - kMostOrders, [&] { code.Delete(book.orders); });
}

void Simulate_Clients(const Book& book) {
  ProgramBuilder& program = book.desk.program;
  const Expr turn = program.Variable(Int16("turno"));
  const uint16_t second = program.Event();
  // The file is opened and the sequence seeded before the loop, which needs both. The fixed seed
  // repeats the same draws at each start.
  program.Start([&](Code& code) {
    code.Open(book.orders);
    code.Set(book.random, 7);
    code.For(turn, 1, kFirstOrders, [&] {
      Enter_Order(code, book);
      Work_An_Order(code, book);
    });
    code.OnEvent(second, [&] {
      // The timer keeps running while the market is stopped; only the work is skipped, so the book
      // resumes by itself.
      code.If(book.desk.marketIsOpen, [&] {
        Enter_Order(code, book);
        code.For(turn, 1, 3, [&] { Work_An_Order(code, book); });
        Expire_Oldest_Order(code, book);
      });
    });
    code.StartTimer(second, Timing::Every, 1);
  });
}

Item Amount(std::string name) { return Decimal(std::move(name), 10, 0).Picture(kAmountPicture); }

// Nominal spans three columns above Total, Ejecutado and Pendiente, so those three must stay
// adjacent. The other headings take the height of both rows.
void Add_Title(const TableHandle& table) {
  const FormHandle title = table.Title(2);
  WithFont(title, kFormat, kHeadingStyle);
  const std::pair<Column, const char*> tall[] = {{kNumber, "N.º"},   {kClient, "Cliente"},
                                                 {kBond, "Bono"},    {kSide, "Lado"},
                                                 {kPrice, "Precio"}, {kState, "Estado"}};
  for (auto [column, heading] : tall) BandCell(title, 2, column, heading, 1, 2);
  BandCell(title, 1, kAmount, "Nominal", 3);
  BandCell(title, 2, kAmount, "Total");
  BandCell(title, 2, kFilled, "Ejecutado");
  BandCell(title, 2, kPending, "Pendiente");
}

// The variables created here link the two halves: Counted and Summed tie them to columns, and the
// footer shows them under those same columns.
void Add_Columns(const TableHandle& table, const Book& book) {
  ProgramBuilder& program = book.desk.program;
  const FileHandle& orders = book.orders;
  const Expr count = program.Variable(Int32("ordenes"));
  const Expr amount = program.Variable(Amount("total_nominal"));
  const Expr filled = program.Variable(Amount("total_ejecutado"));
  const Expr pending = program.Variable(Amount("total_pendiente"));
  const Expr isFull = book.Pending() == 0;

  Counted(table.Column("Numero", orders["numero"], 6), count);
  table.Column("Cliente", orders["cliente"], 15);
  table.Column("Bono", orders["bono"], 10);
  Coloured(table.Column("Lado", orders["lado"], 8),
           {ColoursIf(orders["lado"] == "Compra", {RawColour(kGreen)}, {RawColour(kRed)})});
  table.Column("Precio", orders["precio"], 9);
  Summed(table.Column("Nominal", orders["nominal"], 11), amount);
  Flashing(Summed(table.Column("Ejecutado", orders["ejecutado"], 11), filled), {RawColour(kAmber)});
  // This column shows an expression rather than a field made by Amount, so it has to be given the
  // picture itself.
  FieldHandle(Summed(table.Column("Pendiente", book.Pending(), 11), pending))
      .Picture(kAmountPicture);
  // Fullness is tested first because a full order has a filled amount too and would otherwise read
  // as Parcial.
  const Expr state =
      Choose(isFull, "Completa", Choose(orders["ejecutado"] > 0, "Parcial", "Vigente"));
  Coloured(table.Column("Estado", state, 9), {ColoursIf(isFull, {RawColour(kGrey)}, {NoColour()})});

  const FormHandle footer = table.Footer();
  WithFont(footer, kFormat, kHeadingStyle);
  BandCell(footer, 1, kNumber, count);
  BandCell(footer, 1, kClient, "órdenes");
  BandCell(footer, 1, kAmount, amount);
  BandCell(footer, 1, kFilled, filled);
  BandCell(footer, 1, kPending, pending);
}

}  // namespace

FormHandle Orders_Window(Desk& desk) {
  const Items order{Int32("numero"),    Text("cliente", 20),     Text("bono", 8),
                    Text("lado", 6),    Decimal("precio", 3, 3), Amount("nominal"),
                    Amount("ejecutado")};
  const Book book{desk, desk.program.MemoryFile("libro", order, Key("numero")),
                  desk.program.Variable(Int32("azar_libro")),
                  desk.program.Variable(Int32("ultima_orden"))};
  // Registers the simulation while the window is being built, so the book changes whether or not
  // anybody opens it.
  Simulate_Clients(book);

  const FormHandle window = Unplaced(Form(desk.program, "ordenes", "Libro de órdenes", 24, 90));
  window.Label(
      1, 2,
      "Un clic en un encabezado ordena. Escriba un cliente para buscarlo. Supr anula la orden.");
  const TableHandle table = Table(window, book.orders, 2, 1, 23, 90);
  WithFont(table, kFormat, "cuerpo-literal");
  table.Striped(kWhite, kStripe).KeepsCurrentRow();
  // Sorting by bond also groups its orders by side and price, and sorting by client puts that
  // client's orders in number order.
  table.OrderedBy({{kBond, {kBond, kSide, -kPrice}, kClient},
                   {kNumber},
                   {kClient, {kClient, kNumber}},
                   {kPrice},
                   {kPending}});
  table.OnKey(kKeyDelete, [&](Code& code) { code.Delete(book.orders); });
  Add_Title(table);
  Add_Columns(table, book);
  return window;
}

}  // namespace kiv::builder
