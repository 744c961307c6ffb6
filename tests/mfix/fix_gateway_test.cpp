#include "mfix/fix_gateway.h"

#include <gmock/gmock.h>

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

TEST(FixGateway, KnowsTheFieldsOfHeaderAndTrailer) {
  for (const uint32_t field : {8, 35, 52, 1625, 10, 0}) EXPECT_TRUE(Is_Header_Trailer_Field(field));
  EXPECT_FALSE(Is_Header_Trailer_Field(55));
}

}  // namespace
}  // namespace kiv::builder
