/*
 * Exercises the functions that take a text apart: delimited fields, command-like parameters,
 * positions and substrings, and the choice among texts in several languages. The extracting
 * functions shorten the variable they read from, so in the first test the rows form a chain in
 * which each starts from the rest that the one before left.
 */
#include <gmock/gmock.h>

#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

TEST(TokenBuiltins, WalkThroughFieldsAndParameters) {
  ProgramBuilder program;
  const Expr rest = program.Variable(Text("resto", 40));
  const Expr field = program.Variable(Text("campo", 10));
  const Expr amount = program.Variable(Decimal("monto", 5, 2));
  // The first call passes over a and takes the empty field after it; the next reads the quoted
  // field, with its comma and its doubled quote made single. abc is no number, so monto takes the
  // given 7; with no such value, abc raises 1001. The value "nada" raises 3094 even though the
  // field itself, 1, is a number.
  test::Expect_Calls(
      program,
      {
          Given(rest, R"(a,,"x,""y",abc,12.5)"),
          {{Builtin(Fn::ExtraerValorCampo, {rest, ",", field, 0, 1}), field}, "0|"},
          {{Builtin(Fn::ExtraerValorCampo, {rest, ",", field}), field, rest}, "0|x,\"y|abc,12.5"},
          {{Builtin(Fn::ExtraerValorCampo, {rest, ",", amount, 1, 0, 7}), amount}, "0|7"},
          {{Builtin(Fn::ExtraerValorCampo, {rest, ",", field, 1, -1}), field, rest}, "0|0|12.5"},
          {{Builtin(Fn::ExtraerValorCampo, {rest, ",", amount, 1}), amount, rest}, "0|12.5|"},
          {Builtin(Fn::ExtraerValorCampo, {"abc", ",", amount}), Raises(1001) + "|3"},
          {Builtin(Fn::ExtraerValorCampo, {"1", ",", amount, 1, 0, "nada"}), Raises(3094)},
          Given(rest, "'uno dos' tres;;"),
          {{Builtin(Fn::SiguienteParametro, {rest}), rest}, "uno dos|tres;;"},
          {{Builtin(Fn::SiguienteParametro, {rest, "tres;"}), rest}, "|tres;;"},
          {Builtin(Fn::SiguienteParametro, {"a b"}), Raises(526) + "|a"},
      });
}

TEST(TokenBuiltins, FindTakeAndReplaceParts) {
  // Positions count from 1, and a search from 3 still answers 4, counted from the start of the
  // text. A start of -4 is taken as the beginning, and a replacement at 99 is appended. The date
  // 20240101 shrinks to 1AQ2 and grows back, while a short time is filled with zeros: " 12"
  // becomes 012000.
  test::Expect_Calls({
      {{Builtin(Fn::Posicion, {"banana", "an"}), Builtin(Fn::Posicion, {"banana", "an", 3})},
       "2|4"},
      {{Builtin(Fn::Posicion, {"banana", ""}), Builtin(Fn::Posicion, {"banana", "a", 99})}, "0|0"},
      {{Builtin(Fn::Subcadena, {"banana", 3, 2}), Builtin(Fn::Subcadena, {"banana", -4, 99})},
       "na|banana"},
      {{Builtin(Fn::Subcadena, {"banana", 99, 2}), Builtin(Fn::Subcadena, {"banana", 1, -1})}, "|"},
      {Builtin(Fn::Reemplazar, {"banana", 2, 3, "-"}), "b-na"},
      {Builtin(Fn::Reemplazar, {"banana", 99, 99, "s"}), "bananas"},
      {Builtin(Fn::Reducir, {"ORDN20240101 12"}), "ORDN1AQ2012000"},
      {Builtin(Fn::Extender, {"ORDN1AQ2123456"}), "ORDN20240101123456"},
      {Builtin(Fn::Extender, {"ORDN1111"}), "ORDN20000000"},
  });
}

TEST(TokenBuiltins, ChooseTheTextOfALanguage) {
  ProgramBuilder program;
  const Expr names = program.Variable(Text("nombres", 5).Array(2));
  // The text is written with its size, so that an entry can be passed over without being
  // evaluated.
  const auto entry = [](const Expr& text) { return Piece(Operands{U8(1), Sized({text})}); };
  // names[9] lies outside the array and would raise an error if it were evaluated. TextoIdioma
  // falls back on its one entry, but TextoIdiomaCl asked for a third of two texts gives an empty
  // one.
  test::Expect_Calls(
      program,
      {
          // An entry that is not chosen is not evaluated.
          {Builtin(Fn::TextoIdioma, {entry(names[9]), entry("hello"), entry(names[9])}), "hello"},
          {Builtin(Fn::TextoIdioma, {}), ""},
          {Builtin(Fn::TextoIdiomaCl, {2, "hola", "hello"}), "hello"},
          {Builtin(Fn::TextoIdiomaCl, {3, "hola", "hello"}), ""},
          {Builtin(Fn::TextoIdioma, {entry("hola")}), "hola"},
      });
}

}  // namespace
}  // namespace kiv::builder
