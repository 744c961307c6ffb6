#include <gmock/gmock.h>

#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;

// A value without a text form gives an empty text, and the program goes on without an error.
TEST(NumberToText, GivesAnEmptyTextForAValueWithoutOneAndTracesTheOperand) {
  ProgramBuilder program;
  const Expr target = program.Variable(Text("destino", 8));
  const Expr position = program.Variable(Position("posicion"));
  const auto into = [&](const Expr& operand) {
    return [=](Code& code) {
      code.Set(target, "antes");
      code.Set(target, Builtin(Fn::CadenaDeNumero, {operand}));
      code.Print(Join({target, "."}));
    };
  };
  test::Expect_Calls(program, {{into(position), "."}, {into(-40), "-40."}});

  ProgramBuilder traced;
  traced.Start([&](Code& code) { code.Print(Builtin(Fn::CadenaDeNumero, {-40})); });
  EXPECT_THAT(test::Run(traced, {.trace = "D"}).log,
              HasSubstr("[CADENA_DE_NUMERO] [-40] [ = ]  \"-40\""));
}

}  // namespace
}  // namespace kiv::builder
