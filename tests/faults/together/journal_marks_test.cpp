// A change of a sequential file that fails before the file is touched leaves its journal marked to
// be put back, or removes it. Where it can do neither, the journal is whole and the next program
// to meet it finishes the change that this one was told failed: the log says so.
#include <gmock/gmock.h>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

TEST(JournalMarks, AJournalThatCanBeNeitherMarkedNorRemovedIsSaidInTheLog) {
  test::Installation installation;
  fs::current_path(installation.Directory());
  std::string lines;
  for (int number = 1; number <= 20; ++number) lines += fmt::format("{:9}{:89}\r\n", number, "");
  test::Write_File("lista", lines);

  ProgramBuilder inserter;
  const FileHandle file =
      inserter.SequentialFile("lista", {Decimal("numero", 8), Text("resto", 91)});
  file.Storage().terminator = '\n';
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  inserter.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, Numbered(5));
    code.Write(file, {500}, [&] { code.Print(last); });
  });
  // The journal is written whole, but its sync fails; so does the mark, and its removal.
  const test::RunResult failed = installation.Run(
      inserter, {.environment = test::Joined(test::Joined(test::Failing_Syncs("lista-journal"),
                                                          test::Failing_Writes("lista-journal")),
                                             test::Removal_Failing_Once("lista-journal"))});
  ASSERT_EQ(failed.exitCode, 0) << failed.log;
  EXPECT_THAT(failed.printed, testing::ElementsAre(testing::HasSubstr("lista")));
  EXPECT_TRUE(fs::exists("lista-journal"));
  EXPECT_THAT(failed.log, testing::HasSubstr("could neither be marked to be put back (system "
                                             "error 1117) nor removed (system error 1117)"));
}

}  // namespace
}  // namespace kiv::builder
