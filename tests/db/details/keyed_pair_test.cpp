// What the operations on a keyed file as a whole do when one file of the pair is already gone.
#include <gmock/gmock.h>

#include "db/support/record_files.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

// Starts each test from a closed pair, claves.dat and claves.idx, that holds AA and BB.
class KeyedPair : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(keyed.Open(), None);
    keyed.Fill({"AA", "BB"});
    ASSERT_EQ(keyed.Close(), None);
  }

  ProgramBuilder program;
  FileHandle handle = program.KeyedFile("claves", {Text("nombre", 2)}, Key("nombre"));
  test::DeclaredFiles declared{{handle}};
  test::Records keyed{handle};
};

TEST_F(KeyedPair, AFileWithoutItsIndexIsMissingTillTheDataFileGoesToo) {
  ASSERT_TRUE(fs::remove("claves.idx"));
  EXPECT_EQ(File_Exists(keyed.file), FileNotFound);
  EXPECT_EQ(Rename_File(keyed.file, "otras"), RenameFailed);
  EXPECT_TRUE(fs::exists("otras.dat")) << "the data file keeps its new name";
  EXPECT_FALSE(fs::exists("claves.dat"));

  // A closed file may be pointed at the new name. Deletion then finds otras.dat without an index
  // and still succeeds; the second call finds neither file.
  ASSERT_EQ(Set_File_Name(keyed.file, "otras"), None);
  EXPECT_EQ(Delete_File(keyed.file), None);
  EXPECT_FALSE(fs::exists("otras.dat"));
  EXPECT_EQ(Delete_File(keyed.file), FileNotFound);
}

TEST_F(KeyedPair, EmptyingAPairRemovedBehindItsBackSaysSoAndLeavesItOpenAndEmpty) {
  ASSERT_EQ(keyed.Open(), None);
  ASSERT_TRUE(fs::remove("claves.dat"));
  ASSERT_TRUE(fs::remove("claves.idx"));
  // Removing the names of open files leaves the handle usable, so emptying has to make a new pair
  // on disk. FileNotFound reports the loss even though both files exist again afterwards, and CC
  // goes into the new pair.
  EXPECT_EQ(Empty_File(keyed.file), FileNotFound);
  EXPECT_TRUE(Get_File(keyed.file)->IsOpen());
  EXPECT_TRUE(Is_View_Empty(keyed.file, keyed.view));
  EXPECT_TRUE(fs::exists("claves.dat") && fs::exists("claves.idx"));
  keyed.Fill({"CC"});
  EXPECT_THAT(keyed.All(), testing::ElementsAre("CC"));
}

}  // namespace
}  // namespace kiv::builder
