// The scheduler asked for help at a terminal, as a newcomer asks every other program.
#include <gmock/gmock.h>

#include "support/children.h"
#include "support/programs/run.h"

namespace kiv {
namespace {

// It says how it is used and does nothing else: no refusal before the usage, and no log, as it
// does not start.
TEST(Terminal, TheSchedulerAskedForHelpGivesItsUsageAloneAndSucceeds) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const test::Installation installation;
    const test::Outcome outcome =
        test::Run_Command({.program = installation / "kivd",
                           .arguments = {option},
                           .directory = installation.Directory(),
                           .environment = {"DDIR=" + installation.Directory().string()}});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_THAT(outcome.output, testing::StartsWith("Format: Kivd <switches> <time>"));
    EXPECT_THAT(outcome.output, testing::HasSubstr("\nSample:  Kivd N"));
    EXPECT_THAT(outcome.output + outcome.errors, testing::Not(testing::HasSubstr("Sorry")));
    EXPECT_FALSE(fs::exists(installation / "kivd.log"));
  }
}

}  // namespace
}  // namespace kiv
