#include <gmock/gmock.h>

#include "builder/forms.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

// FILA answers the key of a form's current row; like the other questions about a window, a key
// that cannot be stored is reported and the procedure goes on.
TEST(RowKey, GoesOnWhenItCannotBeStored) {
  ProgramBuilder program;
  const FormHandle main = Form(program, "principal", "Principal");
  const Expr marks = program.Variable(Int16("marcas").Array(2));
  test::Expect_Calls(program, {
                                  {Join({"[", Builtin(Fn::Fila, {main}), "]"}), "[]"},
                                  {Body([&](Code& code) {
                                     code.Set(marks[3], Builtin(Fn::Fila, {main}));
                                     code.Print("sigue");
                                   }),
                                   Raises(3100) + "|sigue"},
                              });
}

TEST(RowKey, TracesItsAreaAndItsLength) {
  ProgramBuilder program;
  const FormHandle main = Form(program, "principal", "Principal");
  program.Start([&](Code& code) {
    code.Do(Builtin(Fn::Fila, {main, "0003"}));
    code.Do(Builtin(Fn::Fila, {main}));
  });
  const std::string log = test::Run(program, {.trace = "D"}).log;
  EXPECT_THAT(log, testing::HasSubstr("  \"0003\" (4) [ = ]\"\""));
  EXPECT_THAT(log, testing::HasSubstr("65538\"\" (-1) [ = ]\"\""));
}

}  // namespace
}  // namespace kiv::builder
