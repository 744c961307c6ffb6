/*
 * Runs groups, which show part of a file's records and may put them in another order. A key group
 * walks the file's own view within one key set, while selection groups keep their members in work
 * files under TMPDIR. Two record hooks decide the key value and the membership, so a test steers
 * an activation through keyValue and keyError. The tests make changes through the file and through
 * the groups and check that each open group follows. Closing a sorted group over a sequential file
 * also rewrites that file, with the members in order behind the other records.
 */
#include <gmock/gmock.h>

#include "db/record_hooks.h"
#include "db/support/record_files.h"
#include "support/children.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using test::Read_File;
using test::Records;
using testing::ElementsAre;

// In place of the interpreter: key groups take `keyValue`, and the others choose the records whose
// first field starts with a small letter.
class Groups : public testing::Test {
 protected:
  void SetUp() override {
    // The hook captures this fixture and reads keyValue and keyError at each activation, so a test
    // can change them between two openings.
    Record_Hooks().buildGroupKey = [this](const FileGroup&, std::string& value) {
      value = keyValue;
      return keyError;
    };
    Record_Hooks().groupSelectsRecord = [](const FileGroup& group) {
      return group.view->record[group.view->def.fields[0].offset] >= 'a';
    };
    // Work files go to a folder of the test's own, where their presence and removal can be
    // checked.
    fs::create_directory("temporary");
    test::Set_Variable("TMPDIR", fs::absolute("temporary"));
  }

  void TearDown() override {
    // The hooks outlast the fixture they point to, so they must be cleared before it goes.
    Record_Hooks() = {};
    test::Remove_Variable("TMPDIR");
  }

  ProgramBuilder program;
  FileHandle keyedFile = program.KeyedFile("claves", {Text("nombre", 2)}, Key("nombre"));
  FileHandle listFile = program.SequentialFile("lista", {Text("nombre", 2)});
  ViewHandle keyGroup = program.KeyGroup("porClave", keyedFile.Key(), {"B"});
  ViewHandle chosenGroup = program.SelectionGroup("elegidos", keyedFile, 1);
  ViewHandle sortedGroup =
      program.SelectionGroup("ordenados", keyedFile, 1, {Descending("nombre")});
  ViewHandle chosenLinesGroup = program.SelectionGroup("lineas", listFile, 1);
  ViewHandle sortedLinesGroup = program.SelectionGroup("lineasOrdenadas", listFile, 1, {"nombre"});
  // Seven letters and one character for the line feed make each record a whole line of a text
  // file.
  FileHandle wordsFile = program.SequentialFile("palabras", {Text("palabra", 7), Text("fin", 1)});
  ViewHandle sortedWordsGroup =
      program.SelectionGroup("palabrasOrdenadas", wordsFile, 1, {"palabra"});
  test::DeclaredFiles declared{{keyedFile, listFile, wordsFile},
                               {program.Group(keyGroup), program.Group(chosenGroup),
                                program.Group(sortedGroup), program.Group(chosenLinesGroup),
                                program.Group(sortedLinesGroup), program.Group(sortedWordsGroup)}};
  Records keyed{keyedFile}, list{listFile};
  Records byKey{keyGroup}, chosen{chosenGroup}, sorted{sortedGroup};
  Records chosenLines{chosenLinesGroup}, sortedLines{sortedLinesGroup};
  std::string keyValue = "B";
  RuntimeError keyError = None;
};

TEST_F(Groups, AKeyGroupSeesOnlyItsKeySetAndPutsTheViewBack) {
  ASSERT_EQ(keyed.Open(), None);
  keyed.Fill({"A1", "B1", "B2", "B3", "B4", "C1"});
  ASSERT_EQ(byKey.Open(), None);
  EXPECT_EQ(byKey.Field(), "B1");
  EXPECT_THAT(byKey.All(), ElementsAre("B1", "B2", "B3", "B4"));

  byKey.MoveTo("B3");
  // Puts an unsaved value in the buffer, to show that asking for the count and the current number
  // does not read a record over it.
  byKey.Set({"B!"});
  EXPECT_EQ(Current_Or_Count(byKey.file, byKey.view, false), 4U);
  EXPECT_EQ(Current_Or_Count(byKey.file, byKey.view, true), 3U);
  EXPECT_FALSE(Is_View_Empty(byKey.file, byKey.view));
  EXPECT_EQ(byKey.Field(), "B!") << "questions leave the buffer alone";

  ASSERT_EQ(Reread_Record(byKey.file, byKey.view), None);
  // Moves the shared view out of the key set. The group then has no current record, yet it
  // remembers its own place, and rereading brings B3 back.
  keyed.MoveTo("A1");
  EXPECT_FALSE(Get_Current_Record(byKey.file, byKey.view));
  ASSERT_EQ(Reread_Record(byKey.file, byKey.view), None);
  EXPECT_EQ(byKey.Field(), "B3");

  ASSERT_EQ(Position_At_Percent(byKey.file, byKey.view, 0), None);
  EXPECT_EQ(byKey.Field(), "B1");
  byKey.MoveTo("B4");
  // B4 is the last of the set and the next record, C1, lies outside it, so the deletion falls back
  // on B3.
  ASSERT_EQ(byKey.Delete(), None);
  EXPECT_EQ(byKey.Field(), "B3");
  ASSERT_EQ(byKey.Close(), None);
  // Fill left the view on C1 before the group opened. Closing the group returns there, not to B3
  // or to the A1 visited in between.
  EXPECT_EQ(keyed.Field(), "C1");
}

TEST_F(Groups, ActivationsNestAndAForcedEndTakesThemAll) {
  ASSERT_EQ(keyed.Open(), None);
  EXPECT_FALSE(Open_View_Or_Group(byKey.file, byKey.view).wasOpen);
  EXPECT_EQ(Position_At_Percent(byKey.file, byKey.view, 50), NoCurrentRecord);
  for (int more = 0; more < 3; ++more)
    EXPECT_TRUE(Open_View_Or_Group(byKey.file, byKey.view).wasOpen);
  ASSERT_EQ(byKey.Close(), None);
  EXPECT_EQ(Open_Count(byKey.file, byKey.view), 3);
  // Four activations less one closing leave three. The forced end takes them together and gives
  // back the group's reference to the file, so the count of 1 is that of the plain opening.
  ASSERT_EQ(Close_View_Or_Group(byKey.file, byKey.view, Deactivation::Forced), None);
  EXPECT_EQ(Open_Count(keyed.file, 1), 1);
  EXPECT_EQ(byKey.Close(), kGroupNotActive);
}

TEST_F(Groups, AFailedActivationLeavesNoTrace) {
  // Eight characters do not fit the key of two, so the value is refused before the group starts.
  keyValue = "too long";
  EXPECT_EQ(byKey.Open(), OutsideKeySet);
  keyValue = "B";
  keyError = TooManyKeyValues;
  EXPECT_EQ(byKey.Open(), TooManyKeyValues);
  // Each failed activation had to open the file for itself and must give that reference back. The
  // later opening also reports wasOpen as false, so no activation was left counted.
  EXPECT_FALSE(Get_File(keyed.file)->IsOpen());
  keyError = None;
  const OpenOutcome outcome = Open_View_Or_Group(byKey.file, byKey.view);
  EXPECT_EQ(outcome.error, None);
  EXPECT_FALSE(outcome.wasOpen);
}

TEST_F(Groups, WorkFilesFollowTheirOwnViewOnly) {
  ASSERT_EQ(keyed.Open(), None);
  keyed.Fill({"b", "X", "d"});
  ASSERT_EQ(chosen.Open(), None);
  ASSERT_EQ(sorted.Open(), None);

  // Added through the file while both groups are open: a joins them and Y does not.
  keyed.Fill({"a", "Y"});
  chosen.MoveTo("b");
  ASSERT_EQ(chosen.Write({"c"}), None);
  // The unsorted group keeps b, d, a as they came, and c goes in before b, the current member. The
  // sorted group places the same four by name, from d down to a.
  EXPECT_THAT(chosen.All(), ElementsAre("c", "b", "d", "a"));
  EXPECT_THAT(sorted.All(), ElementsAre("d", "c", "b", "a"));

  // The same numbers in another file mean nothing to them.
  ASSERT_EQ(list.Open(), None);
  list.Fill({"z"});
  ASSERT_EQ(list.Delete(), None);

  keyed.MoveTo("d");
  ASSERT_EQ(keyed.Delete(), None);
  sorted.MoveTo("a");
  ASSERT_EQ(sorted.Rewrite({"e"}), None);
  EXPECT_THAT(sorted.All(), ElementsAre("e", "c", "b"));
  // All has left the group on its last member, b. Rewritten as B it is no longer chosen, so it
  // leaves the group and the count drops to 2.
  ASSERT_EQ(sorted.Rewrite({"B"}), None);
  EXPECT_THAT(sorted.All(), ElementsAre("e", "c"));
  EXPECT_EQ(Current_Or_Count(sorted.file, sorted.view, false), 2U);
}

TEST_F(Groups, AWorkFileHasPositionsOfItsOwnAndFollowsReadsOfTheView) {
  ASSERT_EQ(keyed.Open(), None);
  keyed.Fill({"a", "b", "c"});
  ASSERT_EQ(sorted.Open(), None);
  // In descending order the third member is a.
  ASSERT_EQ(sorted.Read(ReadMode::Numbered, 3), None);
  const RecordPosition last = sorted.Position();
  // A move of the view takes the group along, here to b, its second member. Two steps forward from
  // there would be the fourth of three, so the read is refused and b stays current.
  keyed.MoveTo("b");
  EXPECT_EQ(Current_Or_Count(sorted.file, sorted.view, true), 2U);
  EXPECT_EQ(Compare_Positions(sorted.file, sorted.view, sorted.Position(), last), -1);
  EXPECT_EQ(sorted.Read(ReadMode::Forward, 2), EndOfFile);

  ASSERT_EQ(sorted.Delete(), None);
  // Deleting b lands on a, whose position is still the one saved earlier although a is now second.
  // Positions therefore name a member and not its rank.
  EXPECT_EQ(sorted.Position(), last);
  // Removes a, the last member, and so steps back to c.
  ASSERT_EQ(sorted.Delete(), None);
  EXPECT_EQ(sorted.Field(), "c");
  ASSERT_EQ(sorted.Delete(), None);
  EXPECT_TRUE(Is_View_Empty(sorted.file, sorted.view));
  EXPECT_TRUE(Is_View_Empty(keyed.file, keyed.view));
}

TEST_F(Groups, WorkFilesLieInAPrivateFolderThatGoesWithThem) {
  ASSERT_EQ(sorted.Open(), None);
  const fs::path folder = *fs::directory_iterator("temporary");
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(folder / "FGRP0003.dat"));
  ASSERT_EQ(sorted.Close(), None);
  EXPECT_TRUE(fs::is_empty("temporary"));
}

TEST_F(Groups, ASortedGroupLeavesASequentialFileInItsOrderBehindTheOthers) {
  test::Write_File("lista", "d1Z1b1A1c1a1");
  ASSERT_EQ(list.Open(), None);
  ASSERT_EQ(sortedLines.Open(), None);
  sortedLines.MoveTo("c1");
  ASSERT_EQ(sortedLines.Delete(), None);
  EXPECT_EQ(sortedLines.Field(), "d1");
  ASSERT_EQ(sortedLines.Close(), None);
  list.Fill({"M1"});
  // Closing moves the members a1, b1 and d1 behind Z1 and A1, which keep their own order. M1 was
  // added later and comes after them.
  EXPECT_EQ(Read_File("lista"), "Z1A1a1b1d1M1");
}

TEST_F(Groups, AnOrderedGroupOfEveryLineSortsAFileAsSortDoes) {
  std::string lines;
  // Each word starts with a small letter, so the group takes in every line. The repeated pera and
  // the pair kiwi and kiwis test equal keys and keys that begin alike.
  for (const char* word : {"pera", "manzana", "kiwi", "banana", "pera", "mango", "kiwis", "b"})
    lines += fmt::format("{:<7}\n", word);
  test::Write_File("palabras", lines);
  test::Write_File("original", lines);
  const Records words{wordsFile}, sortedWords{sortedWordsGroup};
  ASSERT_EQ(words.Open(), None);
  ASSERT_EQ(sortedWords.Open(), None);
  ASSERT_EQ(sortedWords.Close(), None);
  ASSERT_EQ(words.Close(), None);

  // Sorts the untouched copy, since closing the group has already rewritten palabras. LC_ALL=C
  // makes sort compare bytes and not the rules of a language.
  const test::Outcome sorted = test::Run_Command(
      {.program = "sort", .arguments = {"original"}, .environment = {"LC_ALL=C"}});
  ASSERT_EQ(sorted.exitCode, 0);
  EXPECT_EQ(Read_File("palabras"), sorted.output);
}

TEST_F(Groups, MembersOfASequentialFileMoveWithItsRecords) {
  test::Write_File("lista", "Z1c1Y1a1b1");
  ASSERT_EQ(list.Open(), None);
  ASSERT_EQ(chosenLines.Open(), None);
  ASSERT_EQ(sortedLines.Open(), None);
  list.MoveTo("Z1");
  // Adds a member in front of records the groups already hold, so the places of those behind it
  // shift.
  ASSERT_EQ(list.Write({"e1"}), None);
  list.MoveTo("Y1");
  ASSERT_EQ(list.Delete(), None);
  // The first deletion takes Y1 and lands on a1, which this one removes.
  ASSERT_EQ(list.Delete(), None);
  list.MoveTo("Z1");
  ASSERT_EQ(list.Rewrite({"Z2"}), None);
  EXPECT_THAT(sortedLines.All(), ElementsAre("b1", "c1", "e1"));

  ASSERT_EQ(sortedLines.Close(), None);
  EXPECT_EQ(Read_File("lista"), "Z2b1c1e1");
  // Closing the sorted group has moved the records while this group was open, so its members must
  // be found at their new places. Just the membership is checked, since the order may have
  // changed.
  EXPECT_THAT(chosenLines.All(), testing::UnorderedElementsAre("b1", "c1", "e1"));
}

}  // namespace
}  // namespace kiv::builder
