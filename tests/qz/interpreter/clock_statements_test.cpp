// FECHA and HORA, as a program sees them through the real run-time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder/builder.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The statement only ever moves the clock forward: a date that the computer has reached already
// asks for nothing, so it is a success and the program goes on past it.
TEST(ClockStatements, ADateTheComputerHasReachedIsASuccessThatMovesNothing) {
  ProgramBuilder program;
  program.Start([&](Code& code) {
    code.EmitBranching(Opcode::SetDate, {DateValue("20000101")}, [&] { code.Print("rechazada"); });
    code.Print("sigue");
    code.EmitBranching(Opcode::SetDate, {DateValue("20000101")});
    code.Print("fin");
  });
  const test::RunResult result = test::Run(program);
  EXPECT_THAT(result.printed, ElementsAre("sigue", "fin"));
  EXPECT_THAT(result.loggedErrors, IsEmpty());
}

}  // namespace
}  // namespace kiv::builder
