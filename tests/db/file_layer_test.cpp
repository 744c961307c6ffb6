/*
 * Exercises the calls that work on files and views by number: counted opening and closing, alias
 * views, redirection and the errors for numbers that name nothing. The fixture declares a keyed
 * file, a sequential file and one whose kind cannot be opened, and the tests compare what Records
 * sees with what Get_File, Get_View and Open_Count report. Two more tests need no file. One tells
 * listeners of record changes in the order of their ranks, and the other keeps a stack of saved
 * records.
 */
#include "db/saved_records.h"
#include "db/support/storage_contract.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using test::Records;
using testing::ElementsAre;

class FileLayer : public testing::Test {
 protected:
  ProgramBuilder program;
  FileHandle keyed = program.KeyedFile("claves", {Text("nombre", 2)}, Key("nombre"));
  ViewHandle firstAlias = keyed.AddAliasView();
  ViewHandle secondAlias = keyed.AddAliasView();
  FileHandle sequential = program.SequentialFile("lista", {Text("nombre", 2)});
  FileHandle strange = program.File(static_cast<StorageKind>(3), "raro", {{{Text("nombre", 2)}}});
  // Stands after the handles it lists, because members are built in the order of their
  // declaration.
  test::DeclaredFiles declared{{keyed, sequential, strange}};
  FileNumber file = keyed.Number();
};

TEST_F(FileLayer, KeyedFilesBehaveAsEveryKindMust) { test::Expect_Common_Behaviour(keyed); }

TEST_F(FileLayer, SequentialFilesBehaveAsEveryKindMust) {
  test::Expect_Common_Behaviour(sequential);
}

TEST_F(FileLayer, CountsMoreReferencesThanAByteHoldsAndClosesAtTheLast) {
  EXPECT_FALSE(Open_File_View(file, 1).wasOpen);
  // The count reaches 301, so after 300 releases one reference still holds the file open. In a
  // byte it would have wrapped to 45.
  for (int more = 0; more < 300; ++more) ASSERT_TRUE(Open_File_View(file, 1).wasOpen);
  for (int fewer = 0; fewer < 300; ++fewer) ASSERT_EQ(Release_File(file), None);
  EXPECT_TRUE(Get_File(file)->IsOpen());
  ASSERT_EQ(Release_File(file), None);
  EXPECT_FALSE(Get_File(file)->IsOpen());

  ASSERT_EQ(Open_File(file), None);
  ASSERT_EQ(Open_File(file), None);
  EXPECT_EQ(Open_Count(file, 1), 2);
  EXPECT_EQ(Set_File_Name(file, "otro"), FileIsOpen);
  // Close_File drops both references at once, where Release_File gives back one.
  ASSERT_EQ(Close_File(file), None);
  EXPECT_EQ(Open_Count(file, 1), 0);
}

TEST_F(FileLayer, EachReferenceMakesOneMoreAliasView) {
  EXPECT_EQ(Get_View(file, kAliasViewBase), nullptr);
  ASSERT_EQ(Open_File(file), None);
  // With one reference the first alias number leads to view 1 itself; the next number has no view
  // until the file is opened again.
  EXPECT_EQ(Get_View(file, kAliasViewBase), Get_View(file, 1));
  EXPECT_EQ(Get_View(file, kAliasViewBase + 1), nullptr);
  ASSERT_EQ(Open_File(file), None);
  Records(secondAlias).Fill({"AA"});
  EXPECT_EQ(Records(firstAlias).Read(ReadMode::First), InvalidFileAccess);
  EXPECT_EQ(Records(firstAlias).Delete(), UnsupportedFileOperation);
}

TEST_F(FileLayer, AnswersForWhatDoesNotExist) {
  EXPECT_EQ(Open_File(99), UnknownFile);
  EXPECT_EQ(Open_File_View(file, 2).error, UnknownView);
  EXPECT_EQ(Open_View_Or_Group(file, kGroupBase).error, UnknownGroup);
  // The number is known here but its kind is not served, so the answers differ from the one for
  // 99.
  EXPECT_EQ(Open_File(strange.Number()), WrongFileKind);
  EXPECT_EQ(Create_File(strange.Number()), UnsupportedFileOperation);
  // Keys count from kKeyBase + 1, so the base itself names no key.
  EXPECT_EQ(Get_Key_Def(file, kKeyBase), nullptr);
}

TEST_F(FileLayer, ARedirectionTakesEffectAtOnceAndCanBeUndone) {
  RecordFile* own = Get_File(file);
  Redirect_File(file, sequential.Number());
  EXPECT_EQ(Get_File(file)->Name(), "lista");
  // Redirections are not followed in a chain: the sequential number gets the keyed file itself,
  // although the keyed number now leads to lista.
  Redirect_File(sequential.Number(), file);
  EXPECT_EQ(Get_File(sequential.Number()), own);
  // Redirecting a number to itself undoes its redirection.
  Redirect_File(file, file);
  EXPECT_EQ(Get_File(file), own);
}

TEST_F(FileLayer, SurvivesAListenerThatClosesTheFile) {
  for (const Records& records : {Records(keyed), Records(sequential)}) {
    ASSERT_EQ(records.Open(), None);
    records.Fill({"AA"});
    // Closes the file in the middle of the change being announced. The deletion then fails and AA
    // stays, while the append succeeds and BB is kept. The file has to be opened again after each
    // of them.
    RecordListening listening = Listen_To_Record_Changes(
        ListenerRank::Grids, [](const RecordChange& change) { Close_File(change.file); });
    EXPECT_TRUE(Failed(records.Delete()));
    ASSERT_EQ(records.Open(), None);
    EXPECT_EQ(records.Append({"BB"}), None);
    ASSERT_EQ(records.Open(), None);
    EXPECT_THAT(records.All(), ElementsAre("AA", "BB"));
  }
}

TEST(RecordChanges, ReachListenersByRankWhileTheyComeAndGo) {
  std::string heard;
  // Declared ahead of the listeners so that one of them can end it during a notification.
  RecordListening charts;
  const auto listen = [&](ListenerRank rank, char name) {
    return Listen_To_Record_Changes(rank, [&heard, name](const RecordChange&) { heard += name; });
  };
  const RecordListening solver = listen(ListenerRank::Solver, 's');
  const RecordListening calculations = listen(ListenerRank::Calculations, 'v');
  charts = listen(ListenerRank::Charts, 'c');
  const RecordListening grid = listen(ListenerRank::Grids, 'g');
  // They were added as s, v, c, g but hear in the order g, c, v, s. The second notice leaves out
  // the solver, which adds only gcv.
  Notify_Record_Change({});
  Notify_Record_Change({.keptFromSolver = true});
  EXPECT_EQ(heard, "gcvsgcv");

  heard.clear();
  RecordListening closer;
  // Comes after the grid in the same rank, and ends both itself and the charts while the notice is
  // under way. The charts' turn is still to come, so c is missing from gvs.
  closer = Listen_To_Record_Changes(ListenerRank::Grids, [&](const RecordChange&) {
    closer.reset();
    charts.reset();
  });
  Notify_Record_Change({});
  EXPECT_EQ(heard, "gvs");
}

TEST(SavedRecords, AreReleasedInAnyOrderAndTheTopDropsPastThem) {
  const SavedSlot first = Push_Saved_Record("one");
  const SavedSlot second = Push_Saved_Record("two");
  const SavedSlot third = Push_Saved_Record("six");
  std::string record = "???";
  // Restoring also frees the slot, which is why the top can later drop past it without a separate
  // release.
  Restore_Saved_Record(second, record);
  EXPECT_EQ(record, "two");
  Release_Saved_Record(first);
  Restore_Saved_Record(kNothingSaved, record);
  // Slots one and two are free by now, but the third still lies above them and holds the top at 3.
  // Its release takes the top straight to 0.
  EXPECT_EQ(Saved_Record_Top(), 3U);
  Release_Saved_Record(third);
  EXPECT_EQ(Saved_Record_Top(), 0U);
  EXPECT_EQ(Save_View_Record(1, 1), kNothingSaved);
}

}  // namespace
}  // namespace kiv::builder
