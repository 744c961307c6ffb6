// FECHA and HORA, as a program sees them through the real run-time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder/builder.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The clock is only ever moved forward by the statement, so a day gone by must be told as refused:
// through the failure branch when there is one, as error 6502 when there is not.
TEST(ClockStatements, ADateGoneByIsRefusedNotTakenForDone) {
  ProgramBuilder program;
  program.Start([&](Code& code) {
    code.EmitBranching(Opcode::SetDate, {DateValue("20000101")}, [&] { code.Print("rechazada"); });
    code.Print("sigue");
    code.EmitBranching(Opcode::SetDate, {DateValue("20000101")});
    code.Print("nunca");
  });
  const test::RunResult result = test::Run(program);
  EXPECT_THAT(result.printed, ElementsAre("rechazada", "sigue"));
  EXPECT_THAT(result.loggedErrors, ElementsAre(HasSubstr("The system refused the change")));
}

}  // namespace
}  // namespace kiv::builder
