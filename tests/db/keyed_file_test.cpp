/*
 * Checks what one process sees of keyed files: moving by mode and by key, positions, refused
 * duplicates, change events, rebuilding, damaged data, differing definitions and several views of
 * one file. Most tests start from a fixture that has the pair open with four records, and their
 * steps build on each other, since a read that fails leaves the view where the last good one put
 * it. Tests of the files on disk close the pair first, alter it through SQLite or by plain
 * writing, and open it again to see what is refused, mended or rebuilt.
 */
#include <gmock/gmock.h>
#include <sqlite3.h>

#include "db/isam/page_sums.h"
#include "db/keyed/layout.h"
#include "db/keyed/switches.h"
#include "db/record_hooks.h"
#include "db/support/record_files.h"
#include "qz/base/trace_log.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using test::DeclaredFiles;
using test::Read_File;
using test::Records;
using test::Write_File;
using testing::ElementsAre;
using testing::HasSubstr;

// Through the layer that keeps the pages' sums, which would otherwise tell of the change.
void Tamper(const char* dataFile, const char* sql) {
  // The create flag lets the same helper make a database that is not there yet, as for "other.db".
  // The close must come before anyone reads the file's bytes or opens the pair.
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dataFile, &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            isam::Page_Sums_Layer()),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(database);
}

std::string Logged() {
  Log_Close();
  return Read_File("qz.log");
}

class KeyedFile : public testing::Test {
 protected:
  void SetUp() override {
    Set_Error_Logging(ErrorLogging::Running);
    ASSERT_EQ(bonds.Open(), None);
    // Added out of key order on purpose: the serials 1 to 4 go to C, A, E, B, while the first key
    // gives A, B, C, E. Expected positions in the tests rest on these numbers.
    for (const auto& record : {test::Texts{"C", "NY"}, {"A", "SCL"}, {"E", "NY"}, {"B", "LON"}}) {
      ASSERT_EQ(bonds.Append(record), None);
    }
  }

  ProgramBuilder program;
  FileHandle handle = program.KeyedFile("bonos", {Text("isin", 4), Text("plaza", 4)}, Key("isin"),
                                        Key("plaza").Duplicates());
  // Names the same pair as `handle` in spite of its case and extension, with 6 more bytes per
  // record and another second key.
  FileHandle wider =
      program.KeyedFile("BONOS.Dat", {Text("isin", 4), Text("plaza", 4), Text("nota", 6)},
                        Key("isin"), Key("nota").Duplicates());
  DeclaredFiles declared{{handle, wider}};
  Records bonds{handle};
};

TEST_F(KeyedFile, ReadsByModeAndStaysPutWhenThereIsNoSuchRecord) {
  // One walk, where each step starts from the place the previous one left. From C, forward by 2
  // fails, as only E follows, and stays on C; forward by -2 then goes back to A. Numbered counts
  // from zero, so 2 is C.
  const struct {
    ReadMode mode;
    int32_t count;
    RuntimeError result;
    std::string lands;
  } steps[] = {
      {ReadMode::Last, 0, None, "E"},     {ReadMode::Next, 0, EndOfFile, "E"},
      {ReadMode::Previous, 0, None, "C"}, {ReadMode::Forward, 2, EndOfFile, "C"},
      {ReadMode::Forward, -2, None, "A"}, {ReadMode::Backward, 1, None, "B"},
      {ReadMode::Numbered, 2, None, "C"}, {ReadMode::KeyEqual, 0, EndOfFile, "C"},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(bonds.Read(step.mode, step.count), step.result);
    EXPECT_EQ(bonds.Field(), step.lands) << "mode " << static_cast<int>(step.mode);
  }
}

TEST_F(KeyedFile, ReadsByKey) {
  // Run in order, since a miss must keep the earlier place: after C is found, the exact search for
  // D leaves C. "0" sorts before all keys and F after them, so the nearest to "0" is A and nothing
  // is at least F.
  const struct {
    std::string value;
    ReadMode mode;
    RuntimeError result;
    std::string lands;
  } searches[] = {
      {"C", ReadMode::KeyEqual, None, "C"},      {"D", ReadMode::KeyEqual, OutsideKeySet, "C"},
      {"D", ReadMode::KeyAtLeast, None, "E"},    {"D", ReadMode::KeyAtMost, None, "C"},
      {"0", ReadMode::KeyNearest, None, "A"},    {"F", ReadMode::KeyAtLeast, OutsideKeySet, "A"},
      {"A", ReadMode::Numbered, EndOfFile, "A"},
  };
  for (const auto& search : searches) {
    EXPECT_EQ(bonds.Find(search.value, search.mode), search.result) << search.value;
    EXPECT_EQ(bonds.Field(), search.lands) << search.value;
  }
  // C and E share "NY", so the next record by the second key is E. Its value starts with "N",
  // which matches and gives 0, and sorts after "LON", which gives a positive result.
  ASSERT_EQ(bonds.Find("NY", ReadMode::KeyEqual, 2), None);
  ASSERT_EQ(bonds.Find("", ReadMode::Next, 2), None);
  EXPECT_EQ(bonds.Field(), "E");
  EXPECT_EQ(Key_Matches(bonds.file, 1, kKeyBase + 2, "N"), 0);
  EXPECT_GT(Key_Matches(bonds.file, 1, kKeyBase + 2, "LON"), 0);
  EXPECT_EQ(bonds.Find("A", ReadMode::KeyEqual, 3), UnknownKey);
}

TEST_F(KeyedFile, ALockModeMovesWithoutTouchingTheBufferAndNeedsItsRight) {
  bonds.Set({"mine"});
  // With a lock mode the read only moves: the buffer keeps "mine" until the reread fetches E, the
  // record moved to.
  ASSERT_EQ(bonds.Read(ReadMode::Last, 0, LockMode::ForWrite), None);
  EXPECT_EQ(bonds.Field(), "mine");
  ASSERT_EQ(Reread_Record(bonds.file, 1), None);
  EXPECT_EQ(bonds.Field(), "E");

  ASSERT_EQ(Close_File(bonds.file), None);
  ASSERT_EQ(Open_File(bonds.file, kOpenRead), None);
  EXPECT_EQ(bonds.Read(ReadMode::Last, 0, LockMode::ForWrite), NotOpenForWriting);
}

TEST_F(KeyedFile, CountsComparesAndFindsPercentagesWithoutMoving) {
  bonds.MoveTo("A");
  const RecordPosition a = bonds.Position();
  bonds.MoveTo("C");
  EXPECT_EQ(bonds.Position(), (RecordPosition{StorageKind::Keyed, 1}));
  // With true it gives the current place counted from one, C being third of A, B, C, E; with
  // false, the number of records.
  EXPECT_EQ(Current_Or_Count(bonds.file, 1, true), 3U);
  EXPECT_EQ(Current_Or_Count(bonds.file, 1, false), 4U);
  // The order is that of the key and not of the serials: A comes before C although its serial is 2
  // and C's is 1.
  EXPECT_EQ(Compare_Positions(bonds.file, 1, a, bonds.Position()), -1);
  EXPECT_EQ(Compare_Positions(bonds.file, 1, a, {StorageKind::Keyed, 99}), kPositionsNotComparable);
  ASSERT_EQ(bonds.Read(ReadMode::Next), None);
  EXPECT_EQ(bonds.Field(), "E");

  ASSERT_EQ(Position_At_Percent(bonds.file, 1, 50), None);
  EXPECT_EQ(bonds.Field(), "B");
  EXPECT_EQ(Read_At_Position(bonds.file, 1, {StorageKind::Keyed, 99}), RecordNotFound);
  EXPECT_EQ(Read_At_Position(bonds.file, 1, {StorageKind::Sequential, 1}), InvalidFileAccess);
}

TEST_F(KeyedFile, RefusesADuplicateAndSaysWhy) {
  EXPECT_EQ(bonds.Append({"A"}), WriteRecordFailed);
  // Reading the code clears it, so the second call gives 0.
  EXPECT_EQ(Last_Storage_Error(), 2);
  EXPECT_EQ(Last_Storage_Error(), 0);
  bonds.MoveTo("B");
  EXPECT_EQ(bonds.Rewrite({"C"}), WriteRecordFailed);
  EXPECT_THAT(bonds.All(), ElementsAre("A", "B", "C", "E"));
}

TEST_F(KeyedFile, TellsTheNetworkOfChangesUnlessAskedNotTo) {
  test::Texts heard;
  const auto hear = [&heard](std::string_view who) {
    return [&heard, who](RecordChangeOp change, FileNumber, uint32_t record) {
      heard.push_back(fmt::format("{} {} {}", who, static_cast<int>(change), record));
    };
  };
  Record_Hooks().broadcastRecordEvent = hear("all");
  Record_Hooks().notifyRemoteReaders = hear("readers");
  ASSERT_EQ(bonds.Append({"F"}), None);
  ASSERT_EQ(Rewrite_Record(bonds.file, 1, kWriteLocally), None);
  ASSERT_EQ(bonds.Delete(), None);
  ASSERT_EQ(Close_File(bonds.file), None);
  ASSERT_EQ(Open_File(bonds.file, kOpenRead | kOpenWrite | kOpenNoRecordEvents), None);
  ASSERT_EQ(bonds.Rewrite({"A"}), None);
  // F gets serial 5. Its append, local rewrite and delete each reach "all", but only the delete
  // reaches "readers" too. After reopening without record events, the rewrite of A, serial 2, is
  // told to "readers" alone.
  EXPECT_THAT(heard, ElementsAre("all 1 5", "all 3 5", "all 2 5", "readers 2 5", "readers 3 2"));
  // The hooks outlive the test and hold a reference to its local list, so they must be cleared
  // before it ends.
  Record_Hooks() = {};
}

TEST_F(KeyedFile, DeletesTheRightRecordWhenAListenerMovesTheView) {
  bonds.MoveTo("B");
  // The listener walks the whole file during the delete and so moves the view off B. The delete
  // must remove the record that was current when it was called.
  const RecordListening listening =
      Listen_To_Record_Changes(ListenerRank::Grids, [&](const RecordChange&) { bonds.All(); });
  ASSERT_EQ(bonds.Delete(), None);
  EXPECT_THAT(bonds.All(), ElementsAre("A", "C", "E"));
}

TEST_F(KeyedFile, ACopyWithoutItsIndexIsRebuiltWithTheSamePositions) {
  bonds.MoveTo("E");
  const RecordPosition saved = bonds.Position();
  ASSERT_EQ(bonds.Close(), None);
  fs::copy("bonos.dat", "copia.dat");
  ASSERT_EQ(Set_File_Name(bonds.file, "copia"), None);
  // The data file is there but its index is not, and a pair counts as existing only with both. The
  // open below makes the index, after which the same question succeeds.
  EXPECT_EQ(File_Exists(bonds.file), FileNotFound);

  ASSERT_EQ(bonds.Open(), None);
  ASSERT_EQ(Read_At_Position(bonds.file, 1, saved), None);
  EXPECT_EQ(bonds.Field(), "E");
  EXPECT_EQ(File_Exists(bonds.file), None);
  EXPECT_THAT(Logged(), HasSubstr("Rebuilding file  <copia>"));
}

TEST_F(KeyedFile, WrongEntriesAreFoundByTheCheckAndMendedByTheReadThatMeetsThem) {
  ASSERT_EQ(bonds.Close(), None);
  Tamper("bonos.dat", "DELETE FROM entries WHERE index_number = 2 AND serial = 2");
  ASSERT_EQ(bonds.Open(), None);
  // The second key holds one record fewer than the first, and than the file counts.
  EXPECT_EQ(Verify_Keyed_File(bonds.file), 2);
  EXPECT_THAT(Logged(), HasSubstr("entre la clave anterior (4) y la clave 2. (3)"));
  EXPECT_THAT(Logged(), HasSubstr("La clave 2 tiene 3 registros y el archivo cuenta 4"));

  ASSERT_EQ(bonds.Close(), None);
  // Makes the first key's entry for C lead to A's record. Walking the file meets it and mends it,
  // and the entry for A missing from the second key since the step above is back as well, so the
  // check finds nothing.
  Tamper("bonos.dat", "UPDATE entries SET serial = 2 WHERE index_number = 1 AND serial = 1");
  ASSERT_EQ(bonds.Open(), None);
  EXPECT_THAT(bonds.All(), ElementsAre("A", "B", "C", "E"));
  EXPECT_EQ(Verify_Keyed_File(bonds.file), 0);
}

TEST_F(KeyedFile, ADamagedOrForeignDataFileIsRefusedAndLeftAlone) {
  ASSERT_EQ(bonds.Close(), None);
  const std::string sound = Read_File("bonos.dat");
  Tamper("other.db", "CREATE TABLE theirs(x)");
  // An empty file, one that is no database, a sound database of another program, and the pair's
  // own data with only the first 4096 bytes intact, so that a look at its start would not be
  // enough.
  const std::string cases[] = {"", std::string(5000, 'x'), Read_File("other.db"),
                               sound.substr(0, 4096) + std::string(sound.size() - 4096, 'x')};
  for (const bool withIndex : {true, false}) {
    for (const std::string& content : cases) {
      if (!withIndex) fs::remove("bonos.idx");
      Write_File("bonos.dat", content);
      EXPECT_EQ(bonds.Open(), OpenFailed) << content.size();
      EXPECT_EQ(Rebuild_File(bonds.file), StorageUnavailable);
      EXPECT_EQ(Open_Count(bonds.file, 1), 0);
      // Compared inside `EXPECT_TRUE` so that a failure does not print thousands of bytes.
      EXPECT_TRUE(Read_File("bonos.dat") == content);
    }
  }
}

TEST_F(KeyedFile, OpensUnderAnotherDefinitionUnlessStructuresAreChecked) {
  ASSERT_EQ(bonds.Close(), None);
  const Records newer(wider);
  Set_Structure_Check(true);
  EXPECT_EQ(newer.Open(), OpenFailed);
  EXPECT_THAT(Logged(), testing::AllOf(HasSubstr("different length (new= 20,  old= 14)"),
                                       HasSubstr("with new field  nota")));
  Set_Structure_Check(false);

  // With the check off, the same pair opens under the longer definition, and the field that the
  // stored 14 bytes do not reach reads as empty.
  ASSERT_EQ(newer.Open(), None);
  EXPECT_EQ(newer.Field(3), "");
  ASSERT_EQ(newer.Rewrite({"A", "SCL", "kept"}), None);
  // The rebuild makes the keys anew from the definition in use, so that "kept" can then be found
  // by the second key, on "nota".
  ASSERT_EQ(Rebuild_File(newer.file), None);
  EXPECT_EQ(newer.Find("kept", ReadMode::KeyEqual, 2), None);

  // The older program keeps the tail that it does not know of.
  ASSERT_EQ(bonds.Open(), None);
  ASSERT_EQ(bonds.Rewrite({"A", "MAD"}), None);
  ASSERT_EQ(Reread_Record(newer.file, 1), None);
  EXPECT_EQ(newer.Field(2) + newer.Field(3), "MADkept");
}

TEST_F(KeyedFile, WholeFileOperations) {
  EXPECT_EQ(Create_File(bonds.file), StorageUnavailable);
  EXPECT_EQ(Rename_File(bonds.file, "otro"), RenameFailed);

  // The temporary object ends with the statement but the file stays open under the other handle,
  // until the close below goes through another such object. Meanwhile emptying and rebuilding are
  // refused.
  ASSERT_EQ(Records(wider).Open(), None);
  EXPECT_EQ(Empty_File(bonds.file), EraseFailed);
  EXPECT_EQ(Rebuild_File(bonds.file), StorageUnavailable);
  EXPECT_EQ(bonds.All().size(), 4U);
  ASSERT_EQ(Records(wider).Close(), None);

  ASSERT_EQ(Empty_File(bonds.file), None);
  EXPECT_TRUE(Is_View_Empty(bonds.file, 1));
  ASSERT_EQ(bonds.Close(), None);
  // One file of the target pair is enough to refuse the rename, and it is not overwritten.
  Write_File("taken.dat", "theirs");
  EXPECT_EQ(Rename_File(bonds.file, "taken"), RenameFailed);
  ASSERT_EQ(Rename_File(bonds.file, "otro"), None);
  // The rename moved the files but the handle still has the old name, so nothing is found until
  // the name is set below.
  EXPECT_EQ(Delete_File(bonds.file), FileNotFound);

  ASSERT_EQ(Set_File_Name(bonds.file, "otro"), None);
  ASSERT_EQ(bonds.Open(), None);
  ASSERT_EQ(Delete_File(bonds.file), None);
  EXPECT_FALSE(fs::exists("otro.dat") || fs::exists("otro.idx"));
}

TEST(KeyedViews, ShareAFileAndEachKeepsItsOwnPlace) {
  ProgramBuilder program;
  const FileHandle handle =
      program.File(StorageKind::Keyed, "libro",
                   {{{Text("codigo", 4), Text("nombre", 200)}, "cliente", "nombre"},
                    {{Text("codigo", 4), Text("folio", 4)}, "factura"}},
                   {Key("codigo"), Key("folio").OfView(2)});
  const DeclaredFiles declared({handle});
  const Records clients(handle.View(1));
  const Records invoices(handle.View(2));
  ASSERT_EQ(clients.Open(), None);
  ASSERT_EQ(clients.Append({"K2", "Berta"}), None);
  EXPECT_TRUE(Is_View_Empty(invoices.file, invoices.view));
  // K2 already exists among the clients, and both views come to hold K1 and K2: the same code in
  // another view is no duplicate.
  ASSERT_EQ(invoices.Append({"K1", "F9"}), None);
  ASSERT_EQ(clients.Append({"K1", ""}), None);
  ASSERT_EQ(invoices.Append({"K2", "F1"}), None);

  EXPECT_THAT(clients.All(2), ElementsAre("", "Berta"));
  ASSERT_EQ(invoices.Find("", ReadMode::First, 2), None);
  EXPECT_EQ(invoices.Field(2), "F1");
  ASSERT_EQ(clients.Rewrite({"K2", "Berta Soto"}), None);
  EXPECT_THAT(invoices.All(2), ElementsAre("F9", "F1"));
  // Goes from client K2 to client K1, passing over the invoices that share the file and the codes.
  ASSERT_EQ(clients.Read(ReadMode::Previous), None);
  ASSERT_EQ(clients.Delete(), None);
  EXPECT_THAT(clients.All(2), ElementsAre("Berta Soto"));
  EXPECT_EQ(Verify_Keyed_File(clients.file), 0);
}

TEST(KeyedLayout, ListsTheLastOfFieldsThatShareAnOffsetAndRenamesTheRecordCode) {
  ProgramBuilder program;
  const FileHandle file =
      program.KeyedFile("f", {UInt16("_REC_CODE_"), Text("todo", 8), Date("fecha").Over("todo")});
  EXPECT_EQ(
      Build_Field_Table(file.Storage().views[0]),
      (isam::FieldTable{
          {"DelMark", 41, 2}, {"UniqueNumber", 59, 4}, {"RREC_CODE_", 41, 2}, {"fecha", 144, 8}}));
}

TEST(KeyedLayout, AVeryLongFixedRecordCanBeAddedButNotRewritten) {
  // The header's length is taken off the field, so the whole record has exactly this length. Both
  // can be added, but 9999 is the last length that can be rewritten.
  for (const uint32_t length : {9999, 10000}) {
    ProgramBuilder program;
    const FileHandle handle =
        program.KeyedFile(std::to_string(length), {Text("todo", length - kKeyedHeaderLength)});
    const DeclaredFiles declared({handle});
    const Records file(handle);
    ASSERT_EQ(file.Open(), None);
    ASSERT_EQ(file.Append({"a"}), None);
    EXPECT_EQ(file.Rewrite({"b"}), length == 9999 ? None : WriteRecordFailed);
  }
}

}  // namespace
}  // namespace kiv::builder
