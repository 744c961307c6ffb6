// What the programs say at a terminal to a person who starts them by hand.
#include <gmock/gmock.h>

#include "support/children.h"
#include "support/programs/run.h"

namespace kiv {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

Command In(const test::Installation& installation, const std::string& program,
           std::vector<std::string> arguments) {
  return {.program = installation / program,
          .arguments = std::move(arguments),
          .directory = installation.Directory(),
          .environment = {"DDIR=" + installation.Directory().string()}};
}

TEST(Terminal, AProgramThatIsNotThereIsNamedByItsLinuxPath) {
  const test::Installation installation;
  const test::Outcome outcome = test::Run_Command(In(installation, "kiv", {"nada"}));
  EXPECT_NE(outcome.exitCode, 0);
  EXPECT_THAT(outcome.errors,
              AllOf(ContainsRegex(" " + installation.Directory().string() + "/nada/nada\\.qzo"),
                    Not(HasSubstr("\\"))));
}

TEST(Terminal, ProgramsStartedWithoutWhatTheyNeedSayHowTheyAreUsed) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    int exitCode;
    bool onOutput;
  };
  const Case cases[] = {
      {"kiv", {}, 1, false}, {"kiv", {"--help"}, 0, true}, {"repgen", {}, 1, false}};
  const test::Installation installation;
  for (const Case& use : cases) {
    const test::Outcome outcome = test::Run_Command(In(installation, use.program, use.arguments));
    EXPECT_EQ(outcome.exitCode, use.exitCode) << use.program;
    EXPECT_THAT(use.onOutput ? outcome.output : outcome.errors,
                HasSubstr("Usage: " + use.program + " "))
        << use.program << outcome.output << outcome.errors;
  }
}

}  // namespace
}  // namespace kiv
