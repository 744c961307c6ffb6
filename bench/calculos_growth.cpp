// A change to an order in a book of 100,000 that "CALCULOS" follows, against one in a book of
// 1,000.
#include "db/memory/memory_storage.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statements/core_statements.h"
#include "support/figure.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

// Fills two books of orders as one program starts, then times 100,000 keyed reads and rewrites in
// each and reports the large book's cost over the small one's. Scattered_Changes adds files, start
// code and compiled changes to the shared program, so both calls must come before the program is
// written out and started. The work it returns runs inside this process and checks the first row
// of the top file after each round, so a round whose changes did not reach that row fails.
constexpr int kManyOrders = 100'000;
constexpr int kFewOrders = 1'000;
constexpr int kOrdersPerLevel = 4;
constexpr int kChanges = 100'000;  // a multiple of both, so that a round visits each order alike
constexpr int kStride = 104'729;   // a prime, which scatters the changes over the whole book
constexpr int kFirstAmount = 10'000;
// Each level starts as 4 orders of 10,000, so two levels hold 80,000 and the third brings the sum
// to 120,000.
constexpr int kThreshold = 100'000;  // reaches into the third level
constexpr double kLimit = 3;

// Declares a book that the program fills as it starts, and answers the work of changing it.
bench::Work Scattered_Changes(ProgramBuilder& program, const std::string& name, int orders) {
  const FileHandle book = program.MemoryFile(
      name, {Int32("id"), Decimal("price", 7, 2), Decimal("amount", 9)}, Key("id"));
  const FileHandle top = program.MemoryFile(
      name + "Top", {Text("row", 1), Decimal("price", 7, 2), Decimal("amount", 12)}, Key("row"));
  const Expr step = program.Variable(Int32(name + "Step"));
  const Expr id = program.Variable(Int32(name + "Id"));
  program.Start([&](Code& code) {
    code.Open(book);
    code.Open(top);
    code.For(step, 0, orders - 1, [&] {
      // Prices cycle through orders / 4 values, 1 to 25,000 in the large book and 1 to 250 in the
      // small one, which puts exactly four orders at each price.
      code.Write(book, {step, step % (orders / kOrdersPerLevel) + 1, kFirstAmount});
    });
    code.Do(Builtin(Fn::Calculos, {name,           "conf",
                                   "TOB",          U8(kViewMarker),
                                   book.Ref(),     U8(kViewMarker),
                                   top.Ref(),      "origen-precio",
                                   book["price"],  "origen-monto",
                                   book["amount"], "destino-precio",
                                   top["price"],   "destino-monto",
                                   top["amount"],  "origen-monto_disp",
                                   book["amount"], "param-monto_max_1",
                                   kThreshold,     "asignar-A|B|C",
                                   top["row"]}));
  });
  const CodeRef changes = program.Compile([&](Code& code) {
    code.For(step, 1, kChanges, [&] {
      // The stride shares no factor with either book size, so no id repeats before the whole book
      // is visited. From 0 the small book gives 729, 458, 187. The largest sum, 204,728, fits the
      // Int32.
      code.Set(id, (id + kStride) % orders);
      code.Read(book, book.Key().Equal({id}));
      code.Increment(book["amount"]);
      code.Rewrite(book);
    });
  });

  return [changes, orders, file = top.Number(), amount = top["amount"].Type(),
          expected = kFirstAmount * kOrdersPerLevel]() mutable {
    Run_Code(changes);
    // Each visit adds 1 to an order, so a round adds 4 to a level of the large book and 100 * 4 =
    // 400 to one of the small. The total must survive from round to round, hence the mutable
    // closure.
    expected += kChanges / orders * kOrdersPerLevel;
    bench::Require(
        Get_Number_Field(Memory_Table(file)->NthRecord(1, 1)->Bytes(), amount) == expected,
        "the best level has every change");
  };
}

int Measure() {
  const test::PrivateUser user;
  const test::Installation installation;
  ProgramBuilder program;
  const bench::Work amongMany = Scattered_Changes(program, "many", kManyOrders);
  const bench::Work amongFew = Scattered_Changes(program, "few", kFewOrders);
  program.WriteTo(installation.Directory());

  test::Set_Variable("DDIR", installation.Directory().string());
  Install_Core_Statements();
  Install_Record_Files();
  Install_Memory_Files();
  Install_Builtins();
  Apply_Command_Line({program.Name()});
  bench::Require(Runtime_Startup(), "the books are filled");
  const double ratio = bench::Ratio(amongMany, amongFew);
  Runtime_Shutdown();
  return bench::Report("calculos-growth", ratio, kLimit);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure(); }
