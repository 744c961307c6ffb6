// A group whose end fails has ended all the same, and gives back the reference to its file.
#include <gmock/gmock.h>

#include "db/record_hooks.h"
#include "db/support/record_files.h"
#include "support/children.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using test::Records;

TEST(GroupEnd, ThatCannotRemoveItsWorkFileStillGivesBackItsFile) {
  Record_Hooks().groupSelectsRecord = [](const FileGroup&) { return true; };
  fs::create_directory("temporary");
  test::Set_Variable("TMPDIR", fs::absolute("temporary"));
  ProgramBuilder program;
  const FileHandle names = program.KeyedFile("claves", {Text("nombre", 2)}, Key("nombre"));
  const ViewHandle sortedGroup =
      program.SelectionGroup("ordenados", names, 1, {Descending("nombre")});
  {
    const test::DeclaredFiles declared{{names}, {program.Group(sortedGroup)}};
    const Records keyed{names}, sorted{sortedGroup};
    ASSERT_EQ(keyed.Open(), None);
    keyed.Fill({"a1", "b1"});
    ASSERT_EQ(sorted.Open(), None);
    EXPECT_EQ(Open_Count(keyed.file, 1), 2);

    // A directory that is not empty where the work file's index lies cannot be removed.
    const fs::path folder = *fs::directory_iterator("temporary");
    std::vector<fs::path> parts;
    for (const fs::path& part : fs::directory_iterator(folder)) parts.push_back(part);
    ASSERT_FALSE(parts.empty());
    for (const fs::path& part : parts) {
      fs::remove(part);
      fs::create_directories(part / "dentro");
    }
    EXPECT_NE(sorted.Close(), None);
    EXPECT_EQ(Open_Count(keyed.file, 1), 1);
    EXPECT_EQ(sorted.Close(), kGroupNotActive);
    ASSERT_EQ(keyed.Close(), None);
    EXPECT_FALSE(Get_File(keyed.file)->IsOpen());
  }
  Record_Hooks() = {};
  test::Remove_Variable("TMPDIR");
}

}  // namespace
}  // namespace kiv::builder
