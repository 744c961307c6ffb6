// What the programs say at a terminal to a person who starts them by hand.
#include <gmock/gmock.h>

#include "platform/command_line.h"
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
          .environment = {"DDIR=" + installation.Directory().string(), "DISPLAY", "WAYLAND_DISPLAY",
                          "QT_QPA_PLATFORM"}};
}

TEST(Terminal, AProgramThatIsNotThereIsNamedByItsLinuxPath) {
  const test::Installation installation;
  const test::Outcome outcome = test::Run_Command(In(installation, "kiv", {"nada"}));
  EXPECT_NE(outcome.exitCode, 0);
  EXPECT_THAT(outcome.errors,
              AllOf(ContainsRegex(" " + installation.Directory().string() + "/nada/nada\\.qzo"),
                    Not(HasSubstr("\\"))));
}

// Asked for help, a program says how it is used and does nothing else. Started without what it
// needs, or with an argument that it cannot take, it says so on standard error and fails. Without a
// display a program's message boxes go to standard error too, so one that shows a box instead of
// its usage fails here.
TEST(Terminal, ProgramsSayHowTheyAreUsed) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    int exitCode;
    bool onOutput;
  };
  const Case cases[] = {{"kiv", {}, 1, false},
                        {"kiv", {"--help"}, 0, true},
                        {"kiv", {"-h"}, 0, true},
                        {"repgen", {}, 1, false},
                        {"repgen", {"--help"}, 0, true},
                        {"repgen", {"-x"}, 1, false},
                        {"runkiv", {}, 1, false},
                        {"runkiv", {"--help"}, 0, true},
                        {"desklinker", {"--help"}, 0, true},
                        {"qzexcel", {"--help"}, 0, true},
                        {"qzcalc", {"-h"}, 0, true}};
  const test::Installation installation;
  for (const Case& use : cases) {
    const test::Outcome outcome = test::Run_Command(In(installation, use.program, use.arguments));
    const std::string where = use.program + " " + Join_Command_Line(use.arguments) + "\n" +
                              outcome.output + outcome.errors;
    EXPECT_EQ(outcome.exitCode, use.exitCode) << where;
    EXPECT_THAT(use.onOutput ? outcome.output : outcome.errors,
                ContainsRegex("^Usage: " + use.program + "[ \n]"))
        << where;
  }
}

// The scheduler's switches are the letters of its first word, so that of an option in the long
// form the U of "--bogus" would remove every definition and end every daemon. Such a word is none.
TEST(Terminal, TheSchedulerTakesALongOptionForNoSwitches) {
  const test::Installation installation;
  for (const char* option : {"--bogus", "--unregister", "--version"}) {
    const test::Outcome outcome = test::Run_Command(In(installation, "kivd", {option}));
    EXPECT_EQ(outcome.exitCode, 1) << option;
    EXPECT_THAT(outcome.errors, HasSubstr("Format: Kivd <switches>")) << option;
  }
  EXPECT_THAT(test::Read_File(installation / "kivd.log"),
              AllOf(Not(HasSubstr("Recognized Parameters")), Not(HasSubstr("Deleting"))));
}

TEST(Terminal, KivTellsItsVersion) {
  const test::Installation installation;
  const test::Outcome outcome = test::Run_Command(In(installation, "kiv", {"--version"}));
  EXPECT_EQ(outcome.exitCode, 0);
  // The same as the trace log's first lines and the crash report say.
  EXPECT_EQ(outcome.output, "kiv 14.0.4.px64\n");
  EXPECT_EQ(outcome.errors, "");
}

}  // namespace
}  // namespace kiv
