// A position at a percentage of a group that keeps its own members lands among those members.
#include <gmock/gmock.h>

#include "db/record_hooks.h"
#include "db/support/record_files.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

TEST(GroupPercent, LandsOnTheMemberAtThatShareOfTheGroupInItsOwnOrder) {
  // The group chooses the records whose name starts with a small letter.
  Record_Hooks().groupSelectsRecord = [](const FileGroup& group) {
    return group.view->record[group.view->def.fields[0].offset] >= 'a';
  };
  fs::create_directory("temporary");
  test::Set_Variable("TMPDIR", fs::absolute("temporary"));
  struct Restore {
    ~Restore() {
      Record_Hooks() = {};
      test::Remove_Variable("TMPDIR");
    }
  } restore;

  ProgramBuilder program;
  const FileHandle file = program.KeyedFile("claves", {Text("nombre", 2)}, Key("nombre"));
  const ViewHandle sortedGroup =
      program.SelectionGroup("ordenados", file, 1, {Descending("nombre")});
  const test::DeclaredFiles declared{{file}, {program.Group(sortedGroup)}};
  const test::Records keyed{file}, sorted{sortedGroup};
  ASSERT_EQ(keyed.Open(), None);
  // In key order A, B, C, a, b, c, d; the group holds d, c, b, a.
  keyed.Fill({"b", "A", "d", "B", "a", "C", "c"});
  ASSERT_EQ(sorted.Open(), None);

  const struct {
    int percent;
    std::string_view lands;
  } cases[] = {{0, "d"}, {24, "d"}, {25, "d"}, {50, "c"}, {75, "b"}, {99, "b"}, {100, "a"}};
  for (const auto& position : cases) {
    ASSERT_EQ(Position_At_Percent(sorted.file, sorted.view, position.percent), None)
        << position.percent;
    EXPECT_EQ(sorted.Field(), position.lands) << position.percent << "%";
  }
  ASSERT_EQ(sorted.Close(), None);
}

}  // namespace
}  // namespace kiv::builder
