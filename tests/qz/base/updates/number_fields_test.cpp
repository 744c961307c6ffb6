#include <gmock/gmock.h>

#include "qz/base/updates/file_list.h"
#include "support/scratch.h"

namespace kiv {
namespace {

// A number too long for 32 bits reads as the largest, as the system's conversion of a list's
// numbers gives it, and never as the 0 that a missing file's checksum is.
TEST(FileListNumbers, TooLongForTheirWidthReadAsTheLargest) {
  constexpr uint32_t kLargest = 4'294'967'295u;
  const struct {
    const char* text;
    uint32_t read;
  } numbers[] = {{"4294967295", kLargest},
                 {"4294967296", kLargest},
                 {"99999999999999999999", kLargest},
                 {" 12abc", 12},
                 {"x", 0}};
  for (const auto& [text, read] : numbers) {
    test::Write_File("long.aa", fmt::format("X`X`a`objetos\\missing`20240101`000000`{0}`{0}`{0}``\n"
                                            "X`X`a`objetos\\other`20240101`000000`0`0`0``\n",
                                            text));
    FileList list;
    ASSERT_TRUE(Read_File_List("long.aa", list)) << text;
    const FileListEntry& entry = *list.Find("objetos\\missing");
    EXPECT_EQ(entry.number, read) << text;
    EXPECT_EQ(entry.crc, read) << text;
    EXPECT_EQ(entry.size, read) << text;
    // Neither file is there: only a listed checksum of 0 passes.
    EXPECT_EQ(list.Verify(true, ".").size(), read == 0 ? 0 : 1) << text;
  }
  test::Write_File("simple.lst", "tabla.dat`4294967296`\n");
  EXPECT_EQ(Read_Simple_List("simple.lst").at(0).number, kLargest);
}

}  // namespace
}  // namespace kiv
