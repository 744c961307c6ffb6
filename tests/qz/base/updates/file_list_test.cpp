/*
 * Tests the lists of files that describe an update, and the numbered backsteps that hold earlier
 * states. A list is read from records with backticks between their fields, merged by name so that
 * the newest entry wins, written back, and verified against the checksums of the files on disk.
 * Names are matched regardless of case, slash direction and the platform's extensions, since lists
 * carry Windows names. The reader's handling of damaged or shifted records is fixed here too.
 */
#include "qz/base/updates/file_list.h"

#include <gmock/gmock.h>

#include "qz/base/updates/backsteps.h"
#include "support/scratch.h"

namespace kiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::ElementsAre;
using testing::Field;

auto Named(const std::string& name) { return Field(&FileListEntry::name, name); }

TEST(FileList, KeepsTheNewestEntryOfEachName) {
  Write_File("one.aa",
             "$DIRECTO\r\n$x\r\n"
             "X`X`a`objetos\\a.dll`20240101`120000`1`2`3`C`\r\n"
             "F`N`a`objetos\\b.fed`20240101`120000`1`x`3``\r\n");
  Write_File("two.aa",
             "X`X`a`OBJETOS\\A.DLL`20240101`120001`0`4000000000`0``\n"
             "F`N`a`OBJETOS\\B.FED`20240101`120000`0`0`0``\n");
  FileList list;
  ASSERT_TRUE(Read_File_List("one.aa", list) && Read_File_List("two.aa", list));
  // A.DLL is one second newer, so it replaces the first entry, takes over its own spelling and
  // moves to the end. B.FED has the same time, and the entry read first stays.
  EXPECT_THAT(list.Entries(), ElementsAre(Named("objetos\\b.fed"), Named("OBJETOS\\A.DLL")));
  // The number is beyond a signed 32-bit value and must come through unchanged.
  EXPECT_EQ(list.Find("objetos/a.so")->crc, 4'000'000'000u);

  FileList checked;
  ASSERT_TRUE(Write_File_List("new\\all.aa", list));
  // The filter keeps the record whose second field is X and drops the one with N.
  ASSERT_TRUE(Read_File_List("new\\all.aa", checked, 0, kCheckedAtStart));
  ASSERT_EQ(checked.Entries().size(), 1);
  EXPECT_TRUE(Entries_Equal(checked.Entries().front(), list.Entries().back()));

  for (const char* damaged : {"X`X`a`objetos\\a.dll`2024", "", "$DIRECTO\r\n"}) {
    Write_File("damaged.aa", damaged);
    EXPECT_FALSE(Read_File_List("damaged.aa", list)) << damaged;
  }
  // The refused files have left the list as it was.
  EXPECT_EQ(list.Entries().size(), 2);
}

TEST(FileList, VerifiesChecksumsInsideTheBaseOnly) {
  // The standard CRC-32 of the text "123456789".
  constexpr uint32_t kCrcOfDigits = 0xCBF43926;
  Write_File("base/objetos/kiv", "123456789");
  Write_File("outside", "123456789");
  FileList list;
  for (const char* name : {"OBJETOS\\KIV.EXE", "objetos\\missing", "..\\outside"}) {
    list.Merge({.flag = kCheckedAtStart, .name = name, .crc = kCrcOfDigits});
  }
  list.Merge({.name = "unchecked", .crc = 1});
  // KIV.EXE is found as the file kiv and matches. The file outside has the right checksum but
  // fails because its path leaves the base. The entry without the flag is not checked at all.
  EXPECT_THAT(list.Verify(true, "base"),
              ElementsAre(Named("objetos\\missing"), Named("..\\outside")));
}

TEST(FileList, ReadsFieldsUpToEachBacktickOrLineEnd) {
  // The second record lacks its last backtick, so the dropped eleventh field takes the third
  // record's type and every field after it moves up by one.
  Write_File("shifted.aa",
             "skipped`line\n"
             "X`X`a`objetos\\one.dll`20240101`120000`1`11`3`C`\n"
             "X`X`a`objetos\\two.dll`20240101`120000`1`22`3`C\n"
             "O`X`a`objetos\\three.txt`20240101`120000`1`33`3``\n");
  FileList list;
  // The 1 skips the first line, which is no record.
  ASSERT_TRUE(Read_File_List("shifted.aa", list, 1));
  ASSERT_THAT(list.Entries(),
              ElementsAre(Named("objetos\\one.dll"), Named("objetos\\two.dll"), Named("20240101")));
  const FileListEntry& shifted = list.Entries().back();
  EXPECT_EQ(shifted.type, 'X');
  EXPECT_EQ(shifted.flag, 'a');
  EXPECT_EQ(shifted.date, "120000");
  // The third record's 33 has landed in the number field, and its size of 3 is read as the
  // checksum.
  EXPECT_EQ(shifted.crc, 3u);

  Write_File("names.lst", "objetos\\tabla.dat`17`any text\nsegunda`x`\n");
  const std::vector<NamedNumber> simple = Read_Simple_List("names.lst");
  ASSERT_EQ(simple.size(), 2);
  EXPECT_EQ(simple[0].name, "objetos\\tabla.dat");
  EXPECT_EQ(simple[0].number, 17u);
  // Text that is no number reads as 0, and the record is kept.
  EXPECT_EQ(simple[1].number, 0u);
  EXPECT_TRUE(Read_Simple_List("missing.lst").empty());

  const struct {
    std::string_view name;
    char type;
  } types[] = {{"", ' '},      {"readme", 'O'}, {"a.tar.gz", 'Z'}, {"A.EXE", 'X'},
               {"b.Dll", 'X'}, {"c.fex", 'F'},  {"d.IDX", 'D'},    {"e.txt", 'O'}};
  // The last extension decides, in either case; other extensions and names without one give O, and
  // an empty name gives a blank.
  for (const auto& [name, type] : types) EXPECT_EQ(File_Type_Of(name), type) << name;
  EXPECT_TRUE(Is_Data_File_Of("CLIENTES", "clientes.idx"));
  EXPECT_FALSE(Is_Data_File_Of("clientes", "clientes.txt"));

  // The older entry has the later time of day, so comparing times before dates would turn the
  // order round.
  const FileListEntry older{.date = "20231231", .time = "235959"};
  const FileListEntry newer{.date = "20240101", .time = "000000"};
  EXPECT_LT(Compare_Entry_Dates(older, newer), 0);
  EXPECT_GT(Compare_Entry_Dates(newer, older), 0);
  EXPECT_EQ(Compare_Entry_Dates(newer, FileListEntry{.date = "20240101", .time = "0"}), 0);
}

TEST(Backsteps, RotationDropsTheOldest) {
  for (const char* generation : {"1", "19", "20"}) {
    Write_File(std::string("versions/backstep/backstep") + generation + "/was", generation);
  }
  // Generation 20 is dropped, 19 takes its place and 1 becomes 2, which leaves number 1 free.
  Rotate_Backsteps(".");
  EXPECT_FALSE(fs::exists("versions/backstep/backstep1"));
  EXPECT_EQ(Read_File("versions/backstep/backstep2/was"), "1");
  EXPECT_EQ(Read_File("versions/backstep/backstep20/was"), "19");
}

}  // namespace
}  // namespace kiv
