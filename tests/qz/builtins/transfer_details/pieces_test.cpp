// How TRASPASO splits an order's quantity into pieces of at most its largest piece.
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

Piece Of(const ViewHandle& view) { return Operands{U8(kViewMarker), view.Ref()}; }

// The remainder of a quantity less its pieces, in binary floating point, is no piece of its own.
TEST(TransferPieces, EndWhenWhatRemainsIsBelowAMillionth) {
  ProgramBuilder program;
  const Items fields{Decimal("precio", 3, 1), Double("cantidad"), Double("trozo"), Int16("numero")};
  const FileHandle book = program.MemoryFile("libro", fields, Key("precio").Duplicates());
  const FileHandle taken = program.MemoryFile("tomadas", fields);
  book.OpenAtStart();
  taken.OpenAtStart();

  const auto split = [&](double quantity, double largest) -> Body {
    return [=](Code& code) {
      Empty_File(code, book);
      Empty_File(code, taken);
      code.Write(book, {10, quantity, largest});
      code.Print(
          Builtin(Fn::Traspaso, {Of(book), Of(taken), "Mo", 10, 0, book["cantidad"], book["precio"],
                                 AnsiText("\x01"), Of(book), book["trozo"], taken["numero"]}));
      code.ForEachRecord(taken, [&] { code.Print(taken["numero"]); });
    };
  };
  test::Expect_Calls(program, {
                                  {split(25, 10), "3|1|2|3"},
                                  {split(1, 0.1), "10|1|2|3|4|5|6|7|8|9|10"},
                                  {split(0.3, 0.1), "3|1|2|3"},
                                  {split(0.7, 0.1), "7|1|2|3|4|5|6|7"},
                                  {split(2.5, 1), "3|1|2|3"},
                              });
}

}  // namespace
}  // namespace kiv::builder
