// A workbook saved in a folder that other users may write: the library that writes it makes the
// file by its name, and would follow a link that another user put there.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "support/failing_files/failing_files.h"
#include "support/workbooks/workbooks.h"

namespace kiv::builder {
namespace {

// Another user of the folder puts a link to a file of this user's at the name of the workbook's
// new version as soon as the library makes it. That file keeps its bytes, and the workbook takes
// its place as a file of its own.
TEST(SharedExport, AWorkbookIsNeverWrittenThroughALinkAtItsDraftsName) {
  test::Installation installation;
  const fs::path own = installation / "mio.txt";
  test::Write_File(own, "lo que el usuario guarda");
  const fs::path book = installation / "book.xlsx";
  ProgramBuilder program;
  program.Start([&](Code& code) {
    code.Do(Builtin(Fn::XlInicio, {"Hoja"}));
    Put_Cell(code, 1, 1, "uno");
    code.Do(Builtin(Fn::XlFin));
  });
  test::RunOptions options = test::Hidden_Export("book.xls");
  // The bridge works in the installation, and names the new version there by a relative path.
  for (std::string& setting : test::Linked_At_Creation(".kiv-", own))
    options.environment.push_back(std::move(setting));
  // The bridge may outlive the program, and would be killed with it.
  const auto running = installation.Start(program, options);
  EXPECT_TRUE(test::Wait_Until(
      [&] { return fs::exists(fs::symlink_status(book)) && test::Shared_Block_Count() == 0; }));
  EXPECT_EQ(running->Finish().errors, "");

  EXPECT_TRUE(test::Read_File(own) == "lo que el usuario guarda") << "the user's file was written";
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(book))) << "the workbook is a link";
  EXPECT_EQ(test::Read_Workbook(book)["A1"], "s uno");
  for (const fs::directory_entry& entry : fs::directory_iterator(installation.Directory()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".kiv-")) << entry.path();
}

}  // namespace
}  // namespace kiv::builder
