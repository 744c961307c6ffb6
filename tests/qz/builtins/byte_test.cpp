#include <gmock/gmock.h>

#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

TEST(ByteBuiltins, ReachEveryBitOfAFieldAndNoOther) {
  ProgramBuilder program;
  const Expr word = program.Variable(UInt32("palabra"));
  const Expr neighbour = program.Variable(Byte("vecino"));
  const Expr wide = program.Variable(Binary("ancho", 20000));
  test::Expect_Calls(
      program,
      {
          Given(word, 0x4321),
          {{Builtin(Fn::Bits, {word, 4, 3, 9}), word}, "4|" + std::to_string(0x9321)},
          {Builtin(Fn::Bits, {word, 3, 2}), "4"},
          Given(word, 0),
          {{Builtin(Fn::Bits, {word, 15, 1, 0x7FFF}), word}, "0|" + std::to_string(0x7FFF << 15)},
          {Builtin(Fn::Bits, {word, 15, 1}), "32767"},
          {{Builtin(Fn::Bits, {word, 8, 3, 0x1FF}), neighbour}, "63|0"},
          {Builtin(Fn::Bits, {word, 15, 2}), Raises(3100)},
          {Builtin(Fn::Bits, {word, 4, -1}), Raises(3100)},
          {Builtin(Fn::Bits, {5, 4, 0}), Raises(526)},
          // The only bit that is set lies past bit 65535, in the top of its field.
          {Builtin(Fn::Bits, {wide, 13, 10003, 4096}), "0"},
          {Builtin(Fn::SiguientesBits, {wide, 13, -1}), "10003"},
          {Builtin(Fn::SiguientesBits, {wide, 13, 10003}), "-1"},
          {Builtin(Fn::SiguientesBits, {wide, 13, 10002, 4096}), "10004"},
          {Builtin(Fn::SiguientesBits, {word, 0, 0}), Raises(3100)},
          {Builtin(Fn::SiguientesBits, {word, 8, 3}), Raises(3100)},
      });
}

TEST(ByteBuiltins, CopyAndReverseWithinTheItem) {
  ProgramBuilder program;
  const Expr text = program.Variable(Text("texto", 8));
  const Expr source = program.Variable(Text("origen", 4));
  const auto copy = [&](const Operands& operands) -> Body {
    return [=](Code& code) {
      code.Do(Builtin(Fn::CopiarBytes, {text, operands}));
      code.Print(text);
    };
  };
  test::Expect_Calls(
      program, {
                   Given(source, "wxyz"),
                   {copy({"abc", 0, 0}), "abcabcab"},
                   {copy({"+-", 1, 1, 5}), "a-----ab"},
                   {copy({source, 5, 1}), "a----xyz"},
                   {copy({text, 1, 0, 7}), "aa----xy"},
                   {copy({source, 0, 0}), Raises(3100)},
                   {copy({"-", 6, 0, 3}), Raises(3100)},
                   {copy({"-", -1, 0, 3}), Raises(3100)},
                   {copy({"", 3, 0}), "aa-"},
                   {Builtin(Fn::IntercambioBytes, {"ABCD", 2}), "BACD"},
                   {Builtin(Fn::IntercambioBytes, {0x01020304, 4}), std::to_string(0x04030201)},
                   {Builtin(Fn::IntercambioBytes, {"ABCD", 5}), Raises(3100)},
               });
}

TEST(ArrayBuiltins, FillAndSearch) {
  ProgramBuilder program;
  const Expr numbers = program.Variable(Int16("numeros").Array(4));
  const Expr names = program.Variable(Text("nombres", 5).Array(3));
  test::Expect_Calls(
      program,
      {
          Given(numbers, 7),
          Given(numbers, Builtin(Fn::AsignArray, {numbers, "150", 5})),
          {{numbers[1], numbers[2], numbers[3]}, "150|5|7"},
          {Builtin(Fn::AsignArray, {numbers, 1, 2, 3, 4, 5}), Raises(3100)},
          {Builtin(Fn::AsignArray, {numbers, "uno"}), Raises(1001)},
          {Builtin(Fn::NumeroElemento, {numbers, Number("5")}), "2"},
          {{Builtin(Fn::NumeroElemento, {numbers, 7}),
            Builtin(Fn::NumeroElemento, {numbers, 7, 4})},
           "3|4"},
          {{Builtin(Fn::NumeroElemento, {numbers, 7, 1, 2}),
            Builtin(Fn::NumeroElemento, {numbers, 7, 9})},
           "0|0"},
          Given(names, Builtin(Fn::AsignArray, {names, "anabel", "ana", 12})),
          {{Builtin(Fn::NumeroElemento, {names, "ana"}), Builtin(Fn::NumeroElemento, {names, 12})},
           "2|3"},
      });
}

TEST(ArrayBuiltins, TurnTextsIntoLinesAndBack) {
  ProgramBuilder program;
  const Expr text = program.Variable(Text("texto", 50));
  const Expr lines = program.Variable(Text("lineas", 10).Array(5).Over("texto"));
  test::Expect_Calls(
      program,
      {
          Given(text, "abc def ghij\r\n\nlarguisimamente\r\n"),
          {{Builtin(Fn::QuitarNl, {lines, 10}), lines[1], lines[2], lines[3], lines[4], lines[5]},
           "5|abc def|ghij||larguisima|mente"},
          Given(lines[5], ""),
          {{Builtin(Fn::PonerNl, {lines, 10}), text == "abc def\r\nghij\r\n\r\nlarguisima\r\n"},
           "4|1"},
          {Builtin(Fn::QuitarNl, {lines, 0}), Raises(3100)},
      });
}

}  // namespace
}  // namespace kiv::builder
