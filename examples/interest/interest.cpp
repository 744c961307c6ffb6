// Two million months of interest on a growing amount, in exact decimals. The total goes to the log.
#include "builder/builder.h"

namespace kiv::builder {
namespace {

constexpr int kRounds = 2'000'000;

void Declare_Interest(ProgramBuilder& program) {
  program.Header().integerDigits = 18;
  program.Header().decimalDigits = 4;
  const Expr round = program.Variable(Int32("vuelta"));
  const Expr amount = program.Variable(Decimal("monto", 13, 4));
  const Expr rate = program.Variable(Decimal("tasa", 13, 4));
  const Expr interest = program.Variable(Decimal("interes", 13, 4));
  const Expr total = program.Variable(Decimal("total", 13, 4));

  program.Start([&](Code& code) {
    code.Set(amount, Number("1234.5678"));
    code.Set(rate, Number("0.0375"));
    code.For(round, 1, kRounds, [&] {
      code.Set(interest, amount * rate);
      code.Set(interest, interest / 12);
      code.Set(total, total + interest);
      code.Set(amount, amount + Number("0.01"));
    });
    // A number is shown without its trailing zeros, so the total's own characters are logged.
    code.Print(
        program.Variable(Text("cifras", total.Type().length).Over("total")).As(Text("linea", 20)));
  });
}

}  // namespace
}  // namespace kiv::builder

int main(int argc, char** argv) {
  kiv::builder::ProgramBuilder program("interest");
  kiv::builder::Declare_Interest(program);
  return kiv::builder::Sample_Main(argc, argv, program);
}
