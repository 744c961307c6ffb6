/*
 * Pins down the text functions by evaluating calls inside a program and comparing the printed
 * answers, with the parts of one row joined by a bar. Rows that assign a variable prepare it for
 * the rows after them, so their order matters. Many inputs sit at an edge: an index outside an
 * array, a negative count, a result too long, a value that is unset.
 */
#include <gmock/gmock.h>

#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

// Capitals keep the tilde of ñ but lose the accent of ó, and ü stays as it is; the small-letter
// table leaves Á alone. In the OEM set ñ is A4 hexadecimal, which is the 164 of the last row.
TEST(TextBuiltins, ChangeCaseByTheirOwnTables) {
  test::Expect_Calls({
      {Builtin(Fn::Mayuscula, {"año canción pingüino"}), "AÑO CANCION PINGüINO"},
      {Builtin(Fn::Minuscula, {"ÁRBOL"}), "Árbol"},
      {With_Blanks(Builtin(Fn::NombrePropio, {"  JUAN  pérez-soto"})), "  Juan  Pérez-soto"},
      {Builtin(Fn::OemToAnsi, {AnsiText("a\xA4o")}), "año"},
      {Builtin(Fn::CodigoAscii, {Builtin(Fn::AnsiToOem, {"ñ"})}), "164"},
  });
}

TEST(TextBuiltins, BuildAndMeasure) {
  ProgramBuilder program;
  // Five wide but given two letters: the fixed concatenation pads it to its width each time,
  // giving "ab   cab   .".
  const Expr field = program.Variable(Text("campo", 5));
  // Two elements, so names[3] raises 3100. Concatenar goes on with an empty part and gives ab,
  // while ConcatenarFijo gives no text.
  const Expr names = program.Variable(Text("nombres", 5).Array(2));
  // Wider than the result can be: 3 x 32767 characters are asked for and 4096 arrive.
  const Expr wide = program.Variable(Text("ancho", 9000));
  test::Expect_Calls(
      program, {
                   Given(field, "ab "),
                   {With_Blanks(Builtin(Fn::JustificarDerecha, {field})), "   ab"},
                   {Join({Builtin(Fn::JustificarIzquierda, {" ab  "}), "."}), "ab."},
                   {Builtin(Fn::ConcatenarFijo, {field, "c", field, "."}), "ab   cab   ."},
                   {Builtin(Fn::Concatenar, {"a", names[3], "b"}), Raises(3100) + "|ab"},
                   {Builtin(Fn::ConcatenarFijo, {"a", names[3], "b"}), Raises(3100)},
                   {Builtin(Fn::Comprimir, {"\ta  b\t c "}), "a b c"},
                   {Builtin(Fn::Repetir, {"ab", 3}), "ababab"},
                   {Builtin(Fn::Longitud, {Builtin(Fn::Repetir, {"ab", -1})}), "0"},
                   Given(wide, Builtin(Fn::Repetir, {"abc", 32767})),
                   {Builtin(Fn::Longitud, {wide}), "4096"},
                   {Builtin(Fn::Comillas, {12.5}), "\"12.5\""},
                   {Builtin(Fn::Ascii, {256 + 65}), "A"},
                   {{Builtin(Fn::CodigoAscii, {"ñ"}), Builtin(Fn::CodigoAscii, {""})}, "241|0"},
               });
}

TEST(TextBuiltins, ConvertAndTestNumbers) {
  ProgramBuilder program;
  const Expr position = program.Variable(Position("posicion"));
  // Zero becomes an empty text unless the second argument is 1, and an unset position is empty
  // too.
  test::Expect_Calls(
      program,
      {
          {Builtin(Fn::CadenaDeNumero, {"- 12"}), "-12"},
          {Builtin(Fn::CadenaDeNumero, {-40}), "-40"},
          {{Builtin(Fn::CadenaDeNumero, {0}), Builtin(Fn::CadenaDeNumero, {0, 1})}, "|0"},
          {Builtin(Fn::CadenaDeNumero, {position}), ""},
          {Builtin(Fn::NumeroDeCadena, {" 12.5"}).As(Decimal("", 4, 2)), "12.5"},
          {Builtin(Fn::NumeroDeCadena, {"doce"}), Raises(1001)},
          {{Builtin(Fn::EsNumerico, {" -1.5 "}), Builtin(Fn::EsNumerico, {"1,5"})}, "1|0"},
          {{Builtin(Fn::EsAlfabetico, {"Juan Pérez"}), Builtin(Fn::EsAlfabetico, {"abc1"})}, "1|0"},
      });
}

}  // namespace
}  // namespace kiv::builder
