/*
 * Runs small programs that have no FIX session and checks that they say so in their logs and still
 * go on to print "sigue". The last test runs no program and asks the field classifier directly.
 */
#include "mfix/fix_gateway.h"

#include <gmock/gmock.h>

#include "builder/network.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

TEST(FixGateway, SaysThatItCannotStartAndLetsTheProgramRun) {
  ProgramBuilder program;
  program.Start([](Code& code) { code.Print("sigue"); });
  const test::RunResult result = test::Run(program, {.arguments = {"QZ_FIX=CLIENT"}});
  EXPECT_THAT(result.log, testing::HasSubstr("The FIX gateway is not available"));
  EXPECT_THAT(result.printed, testing::ElementsAre("sigue"));
}

// An order for a FIX session must not vanish without a word.
TEST(FixGateway, SaysThatNoSessionTakesAMessage) {
  ProgramBuilder program;
  const auto order = program.Message(12, {Text("codigo", 3)});
  program.Start([&](Code& code) {
    code.Set(order["codigo"], "ABC");
    Send(code, std::vector<SentPart>{order}, {{"BOLSA", "FX"}});
    code.Print("sigue");
  });
  const test::RunResult result = test::Run(program);
  // ElementsAre takes exactly one logged error, so a second report of the same send would fail the
  // test as well.
  EXPECT_THAT(
      result.loggedErrors,
      testing::ElementsAre(testing::HasSubstr("No existe ninguna instancia FIX inicializada")));
  EXPECT_THAT(result.printed, testing::ElementsAre("sigue"));
  EXPECT_EQ(result.exitCode, 0);
}

TEST(FixGateway, KnowsTheFieldsOfHeaderAndTrailer) {
  // Field 0 is accepted along with real tags such as 8, 35 and 10, while 55, the symbol, belongs
  // to the body of a message.
  for (const uint32_t field : {8, 35, 52, 1625, 10, 0}) EXPECT_TRUE(Is_Header_Trailer_Field(field));
  EXPECT_FALSE(Is_Header_Trailer_Field(55));
}

}  // namespace
}  // namespace kiv::builder
