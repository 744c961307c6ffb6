#include <gmock/gmock.h>

#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;

TEST(BuiltinCalls, LeaveTheDestinationAloneWithoutAResult) {
  ProgramBuilder program;
  const Expr text = program.Variable(Text("texto", 10));
  const Expr names = program.Variable(Text("nombres", 5).Array(2));
  const test::RunResult result = test::Expect_Calls(
      program,
      {
          Given(text, "intacto"),
          Given(text, Builtin(Fn{97}, {"x"})),
          Given(text, Builtin(Fn::Espacio, {})),
          {[&](Code& code) { code.Set(text, Builtin(Fn::Mayuscula, {names[3]})); }, Raises(3100)},
          {text, "intacto"},
          {Builtin(Fn::Repetir, {"ab", 2}), "abab"},
          {{Builtin(Fn::RecibirBridge, {"a", "b"}), Builtin(Fn::CancelarRecibirBridge, {"a", "b"}),
            Builtin(Fn::RegistrosPendientes, {})},
           "0|0|0"},
          // Without a network there is no status line and no mark has been given.
          {{Builtin(Fn::DatosTcp, {"ME00"}),
            Builtin(Fn::CodigoAscii, {Builtin(Fn::RecuperarMarca)}),
            Builtin(Fn::CodigoAscii, {Builtin(Fn::RecuperarMarca, {1})})},
           "|0|0"},
          // Without an export the sheet's name has nowhere to go; a property that is not known
          // is refused whether or not there is one.
          {{Builtin(Fn::XlPropiedadesHoja, {"NOMBRE", "Totales"}),
            Builtin(Fn::XlPropiedadesHoja, {"COLOR", "rojo"})},
           "30002|2"},
      },
      {.trace = "ID"});
  EXPECT_THAT(result.log, HasSubstr("Funcion no ejecutada en este SO."));
  EXPECT_THAT(result.log, HasSubstr("[REPETIR] [ab]  2 [ = ]  \"abab\""));
}

TEST(BuiltinCalls, GiveEachRecentErrorOnceOldestFirst) {
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  test::Expect_Calls({
      {Builtin(Fn::Hora, {7}), Raises(3084)},
      {Builtin(Fn::Anio, {7}), Raises(3101)},
      {Builtin(Fn::Posicion, {last, "The time is not valid"}) > 0, "1"},
      {Builtin(Fn::Posicion, {last, "Invalid value type"}) > 0, "1"},
      {last, ""},
  });
}

TEST(BuiltinCalls, BreakAMessageIntoRecords) {
  ProgramBuilder program;
  program.Message(7, {Text("papel", 4), Text("nota", 2), Text("lado", 1)});
  const FileHandle fields =
      program.MemoryFile("campos", {Text("nombre", 10), Text("valor", 10)}, Key("nombre"));
  const Expr variable = program.Variable(Text("variable", 10));
  const auto breakDown = [&](int message, const Expr& name) {
    return Builtin(Fn::DesglosarCampos, {0, message, "CL01  C", 0, name, fields["valor"]});
  };
  test::Expect_Calls(program, {
                                  {[&](Code& code) {
                                     code.Open(fields);
                                     code.Print(breakDown(7, fields["nombre"]));
                                     code.ForEachRecord(fields, [&] {
                                       code.Print(Join({fields["nombre"], "=", fields["valor"]}));
                                     });
                                   },
                                   "2|lado=C|papel=CL01"},
                                  {breakDown(8, fields["nombre"]), "-1"},
                                  {breakDown(7, variable), Raises(514)},
                                  {breakDown(7, "literal"), Raises(3099)},
                              });
}

}  // namespace
}  // namespace kiv::builder
