// A program whose state file cannot be written at its end says so and does not end as a success;
// the file that an earlier run wrote stays. So does one that could not be read at the start.
#include <gmock/gmock.h>

#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// A program that keeps in its state file how many times it ran, and prints the count.
void Count_Runs(ProgramBuilder& program) {
  const Expr count = program.Variable(Int32("cuenta"));
  program.Persist({count});
  program.Start([count](Code& code) {
    code.Increment(count);
    code.Print(count);
  });
}

TEST(StateFile, AFailedSaveAtTheEndIsToldAndFailsTheRun) {
  const struct {
    const char* disk;
    std::vector<std::string> settings;
    const char* cause;
  } cases[] = {
      {"a full disk", test::Uncreatable_Files(".kiv-"), "No space left on device"},
      {"a rename that fails", test::Unrenamable_Files(".kiv-"), "Input/output error"},
  };
  for (const auto& disk : cases) {
    test::Installation installation;
    ProgramBuilder program;
    Count_Runs(program);
    ASSERT_THAT(installation.Run(program).printed, ElementsAre("1")) << disk.disk;

    const test::RunResult failed = installation.Run(program, {.environment = disk.settings});
    EXPECT_THAT(failed.printed, ElementsAre("2")) << disk.disk;
    EXPECT_NE(failed.exitCode, 0) << disk.disk << "\n" << failed.log;
    EXPECT_THAT(failed.loggedErrors,
                AllOf(Contains(AllOf(HasSubstr("prueba.prs"), HasSubstr(disk.cause))),
                      Contains(HasSubstr("The state file could not be written"))))
        << disk.disk << "\n"
        << failed.log;
    EXPECT_THAT(failed.errors, HasSubstr("The state file could not be written")) << disk.disk;

    const test::RunResult after = installation.Run(program);
    EXPECT_THAT(after.printed, ElementsAre("2")) << disk.disk << ": the earlier file stays";
    EXPECT_EQ(after.exitCode, 0) << disk.disk;
  }
}

TEST(StateFile, OneThatCouldNotBeReadIsNotWrittenOver) {
  test::Installation installation;
  ProgramBuilder program;
  Count_Runs(program);
  ASSERT_THAT(installation.Run(program).printed, ElementsAre("1"));
  ASSERT_THAT(installation.Run(program).printed, ElementsAre("2"));

  const test::RunResult unread = installation.Run(
      program, {.environment = test::Unreadable_File(installation / "prueba.prs")});
  EXPECT_THAT(unread.printed, ElementsAre("1"));
  EXPECT_NE(unread.exitCode, 0) << unread.log;
  EXPECT_THAT(unread.loggedErrors,
              AllOf(Contains(AllOf(HasSubstr("prueba.prs"), HasSubstr("Input/output error"))),
                    Contains(HasSubstr("The state file could not be written"))))
      << unread.log;

  EXPECT_THAT(installation.Run(program).printed, ElementsAre("3"))
      << "the values of the run before";
}

}  // namespace
}  // namespace kiv::builder
