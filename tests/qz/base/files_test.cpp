/*
 * Checks the file layer that gives the program Windows behaviour on a Linux file system: names
 * match whatever their case, backslashes separate, and locked files count as in use. It goes from
 * single lines and streams through data blocks and listings to operations on whole trees. Results
 * are checked against the files on disk, and failures against Windows error numbers. The line and
 * named-file functions keep files open and remember positions between calls, so the order of calls
 * within a test matters.
 */
#include <gmock/gmock.h>

#include "platform/file.h"
#include "qz/base/directories.h"
#include "qz/base/fatal.h"
#include "qz/base/file_operations.h"
#include "qz/base/line_files.h"
#include "qz/base/named_files.h"
#include "qz/base/native_files.h"
#include "qz/base/streams.h"
#include "support/children.h"

namespace kiv {
namespace {

using namespace std::string_literals;
using test::Read_File;
using test::Write_File;
using testing::ElementsAre;
using enum FileOperation;

std::vector<std::string> Names_In(std::string_view path, ListingKind kind, bool withPath = false) {
  std::vector<DirectoryEntry> entries;
  EXPECT_EQ(List_Directory_Files(path, kind, entries, withPath), WinError::None);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// Opens the file and locks it for as long as the returned object lives. To the code under test it
// then looks like a file that another program is using.
File Held(const fs::path& path) {
  File file;
  file.Open(path, O_RDONLY);
  file.LockExclusive();
  return file;
}

TEST(LineFiles, WritesAtAPositionAndReadsOnWhateverTheName) {
  Write_File("a.txt", "one\rtwo\r\nthree, and the rest");
  // Position 14 is the comma. The write also drops what followed its line, so the file then ends
  // with "three!", and -1 appends "four" after it.
  EXPECT_EQ(Write_Line_To_File("A.TXT", "!", 14), WinError::None);
  EXPECT_EQ(Write_Line_To_File("a.txt", "four", -1), WinError::None);

  std::string line;
  // "four" and its line end take six bytes, so -6 lands on the start of the line.
  EXPECT_EQ(Read_Line_From_File("a.txt", line, 80, 0, -6), WinError::None);
  EXPECT_EQ(line, "four");
  std::vector<std::string> lines;
  // The name changes to one that does not exist after the first read, and reading still goes on in
  // the file already open. With a limit of 5, "three!" comes back as "three", and the rest of that
  // line is skipped.
  for (const char* name = "a.txt"; !Failed(Read_Line_From_File(name, line, 5, 1, 0));
       name = "other") {
    lines.push_back(line);
  }
  EXPECT_THAT(lines, ElementsAre("one", "two", "three", "four"));
  // At the end of the file the line is set to this mark, not left with the last text.
  EXPECT_EQ(line, "\x04");
}

TEST(LineFiles, ReadsOnFromAPositionCountedFromTheEnd) {
  Write_File("a.txt", "one\ntwo\nsix\n");
  const auto linesFrom = [](std::int64_t start) {
    std::vector<std::string> lines;
    // The start position applies to the first read alone; 0 then means reading on from there.
    for (std::string line; !Failed(Read_Line_From_File("a.txt", line, 80, 1, start)); start = 0) {
      lines.push_back(line);
    }
    return lines;
  };
  // "two" and "six" with their line ends take 8 bytes. Going back 100 in a file of 12 stops at its
  // beginning.
  EXPECT_THAT(linesFrom(-8), ElementsAre("two", "six"));
  EXPECT_THAT(linesFrom(-100), ElementsAre("one", "two", "six"));
}

TEST(Streams, ReadLinesUpToTheEndMark) {
  Write_File("a.txt", "one\r\n\fABC\x1A");
  const Stream stream = Open_Text_Read("a.txt");
  // The form feed ends a line as well, which gives the empty one, and the byte 0x1A ends the text
  // before the file does.
  for (const char* line : {"one", "", "ABC"}) EXPECT_EQ(Read_Text_Line(stream.get(), 80), line);
  EXPECT_EQ(Read_Text_Line(stream.get(), 80), std::nullopt);
}

TEST(Streams, OpenFailuresAreFatalUnlessTheCallbackReturns) {
  Write_File("held.txt", "x");
  const File holder = Held("held.txt");
  // The messages are used as regular expressions, which is why the backslash in them is doubled.
  const struct {
    Stream (*open)(std::string_view);
    std::string_view name;
    std::string_view message;
  } cases[] = {
      {Open_Text_Read, "held.txt", "ERROR 1: Al abrir para entrada, archivo held.txt\n"},
      {Open_Binary_Read, "missing.txt", "ERROR 1: Al abrir para entrada, archivo missing.txt\n"},
      {Open_Text_Write, R"(none\a.txt)", R"(ERROR 1: Al abrir para salida, archivo none\\a.txt)"},
      {Open_Binary_Update, "missing.txt", "Al abrir para entrada/salida, archivo missing.txt"},
      {Open_Binary_Append, R"(none\a.txt)", R"(Al abrir para aumentar, archivo none\\a.txt)"},
  };
  for (const auto& failure : cases) {
    // Without a callback the opener ends the process, which EXPECT_EXIT lets happen in a child.
    EXPECT_EXIT(failure.open(failure.name), testing::ExitedWithCode(1),
                std::string(failure.message));
    std::string reported;
    Set_Open_Error_Callback([&](std::string_view name) { reported = name; });
    EXPECT_EQ(failure.open(failure.name), nullptr);
    EXPECT_EQ(reported, failure.name);
    // The message of the failed open is kept, so a later Fatal_Exit still tells what went wrong.
    EXPECT_EXIT(Fatal_Exit(), testing::ExitedWithCode(1), std::string(failure.message));
    // The callback refers to a local string and would also keep the next case from being fatal.
    Set_Open_Error_Callback({});
  }
  EXPECT_NE(Open_Binary_Read("held.txt"), nullptr);  // only the text reader refuses to share
}

TEST(Streams, FilesAreTestedAndMadeOnlyOnce) {
  EXPECT_FALSE(Stdio_File_Exists("NEW.TXT"));
  EXPECT_TRUE(Create_New_File("NEW.TXT"));
  EXPECT_FALSE(Create_New_File("new.txt"));
  EXPECT_TRUE(Stdio_File_Exists("new.txt"));
  EXPECT_FALSE(Create_New_File(R"(none\a.txt)"));

  // The first end mark stops the reading, so a file of nothing else has no lines.
  Write_File("z.txt", "\x1A\x1A");
  const Stream stream = Open_Text_Read("z.txt");
  EXPECT_EQ(Read_Text_Line(stream.get(), 80), std::nullopt);
  Stream slot = Open_Binary_Read("z.txt");
  EXPECT_TRUE(Close_File_Slot(slot));
  // Closing empties the slot, so a second close finds nothing to do and says so.
  EXPECT_EQ(slot, nullptr);
  EXPECT_FALSE(Close_File_Slot(slot));
}

TEST(Directories, RootLikeNamesCountAsDirectories) {
  Write_File("f.txt", "abc");
  // A bare drive counts as a directory even if there is no such drive; a name below it, as in
  // "q:\x", has to exist.
  for (const std::string_view root : {"", ".", "..", "\\", "/", "q:", "q:.", "q:\\"}) {
    EXPECT_TRUE(Is_Directory(root)) << root;
    EXPECT_TRUE(Path_Exists(root)) << root;
  }
  EXPECT_FALSE(Is_Directory("F.TXT"));
  EXPECT_TRUE(Path_Exists("F.TXT"));
  EXPECT_FALSE(Path_Exists("q:\\x"));
  EXPECT_EQ(File_Size("f.txt"), 3);
  EXPECT_EQ(File_Size("missing"), -1);
  EXPECT_EQ(File_Time("missing"), -1);
  EXPECT_GT(File_Time("f.txt"), 0);
  EXPECT_TRUE(Remove_Path("f.txt"));
  EXPECT_FALSE(Path_Exists("f.txt"));
}

TEST(NamedFiles, BlocksAreFoundByTheirMarker) {
  // The leftover "0xF" stands right before the real marker "0xFC". A search that drops the
  // character on which a partial match fails would miss that marker's first 0.
  Write_File("b.dat", "00xF");
  ASSERT_TRUE(Write_Data_Block("b.dat", "abc", {1}));
  ASSERT_TRUE(Write_Data_Block("b.dat", "defgh", {2}));
  Close_All_Named_Files();
  // A block is the marker, the length in four bytes with the lowest first, and then the data.
  EXPECT_THAT(Read_File("b.dat"), testing::StartsWith("00xF0xFC\3\0\0\0abc0xFC"s));
  // Now the second block promises five bytes but has four.
  fs::resize_file("b.dat", fs::file_size("b.dat") - 1);

  const DataRead first = Read_Data_Block("b.dat", 80);
  EXPECT_EQ(first.data, "abc");
  // 4 bytes in front, 4 of marker, 4 of length and 3 of data make 15, the position after the
  // block.
  EXPECT_EQ(first.result, 15u);
  // A block that is cut short gives 0, and the next read starts again from the first block.
  EXPECT_EQ(Read_Data_Block("b.dat", 80).result, 0u);
  EXPECT_EQ(Read_Data_Block("b.dat", 2).data, "ab");
}

TEST(NamedFiles, HeaderGoesOnlyIntoANewFile) {
  for (const char* row : {"1\n", "2\n"})
    ASSERT_TRUE(Write_Data_Direct("t.csv", row, "n\n", std::nullopt, {5}));
  ASSERT_TRUE(Write_Data_Direct("t.csv", "xyz", "", 1, {15, 2}));
  // Both rows were written with a header, which appears once. The last write put one character of
  // "xyz" at position 2, over the "1".
  EXPECT_EQ(Read_File("t.csv"), "n\nx\n2\n");
  // Every write to /dev/full fails for want of space, and that failure must reach the caller.
  EXPECT_FALSE(Write_Text_At("/dev/full", "lost", {}));
}

TEST(NamedFiles, GrowingFileIsFollowedWithoutRepeats) {
  Write_File("g.txt", "abcdef");
  EXPECT_EQ(Read_Data_Direct("g.txt", 4, 80).result, 4u);
  const DataRead tail = Read_Data_Direct("g.txt", 4, 80);
  EXPECT_EQ(tail.data, "ef");
  EXPECT_EQ(tail.result, 1u);

  Write_File("g.txt", "abcdefgh");
  // "gh" has no line end yet, so it is held back. Once the line is complete it comes whole as
  // "ghi", without the "ef" handed out before.
  EXPECT_EQ(Read_Data_Direct("g.txt", 0, 80).status, ReadStatus::LineUnfinished);
  Write_File("g.txt", "abcdefghi\r\n");
  EXPECT_EQ(Read_Data_Direct("g.txt", 0, 80).data, "ghi");
  EXPECT_EQ(Read_Data_Direct("g.txt", 4, 80).status, ReadStatus::EndOfFile);
}

TEST(Directories, ListsByNameOrPattern) {
  ASSERT_EQ(Create_Directory_Path("Data\\sub\\file", false), WinError::None);
  Write_File("Data/a.TXT", "12345");
  Write_File("Data/plain", "");
  fs::permissions("Data/a.TXT", fs::perms::owner_read);

  EXPECT_THAT(Names_In("data", ListingKind::Both), ElementsAre("a.TXT", "plain", "sub"));
  // As on Windows, "*.*" also matches names without a dot. The path in front is given back as the
  // caller wrote it, not as it is on disk.
  EXPECT_THAT(Names_In("DATA\\*.*", ListingKind::Directories, true), ElementsAre("DATA\\sub"));
  EXPECT_THAT(Names_In("data\\*.none", ListingKind::Both), ElementsAre());
  EXPECT_THAT(Names_In("*.*", ListingKind::Both), ElementsAre("Data"));

  const auto check = [](std::span<const std::string> columns) {
    // The R in the last column comes from the write permission taken away above.
    EXPECT_THAT(columns, ElementsAre("a.TXT", "5", testing::SizeIs(8), testing::SizeIs(6), "AR"));
    return true;
  };
  // The result is the number of records, -2 when nothing matches and -3 when the folder itself is
  // missing.
  EXPECT_EQ(List_Directory_To_Records("data\\*.txt", ListingKind::Files, 5, check), 1);
  EXPECT_EQ(List_Directory_To_Records("data\\none", ListingKind::Files, 5, check), -2);
  EXPECT_EQ(List_Directory_To_Records("none\\*", ListingKind::Files, 5, check), -3);
}

TEST(Directories, FreeSpaceOfLargeDisks) {
  // 2^29 blocks of 4096 bytes are 2^41 bytes, or 2^21 MiB. The next case comes to 2^37 MiB, which
  // does not fit in 32 bits and stops at the largest value.
  EXPECT_EQ(Blocks_To_MiB(1ULL << 29, 4096), 2u << 20);
  EXPECT_EQ(Blocks_To_MiB(1ULL << 45, 4096), 0xFFFF'FFFF);
  int errors = 0;
  EXPECT_GT(Disk_Free_MiB("", [&] { ++errors; }), 0u);
  EXPECT_EQ(Disk_Free_MiB("missing", [&] { ++errors; }), 0u);
  EXPECT_EQ(errors, 1);
}

TEST(FileOperation, RefusesWhatWouldLoseData) {
  Write_File("a", "A");
  Write_File("b", "B");
  fs::permissions("b", fs::perms::owner_read);
  // "B" finds the existing "b", since case does not count, and a rename never replaces a file.
  EXPECT_EQ(File_Operation(Rename, "a", "B"), WinError::AlreadyExists);
  // Moving a file onto itself is refused even when replacing is allowed; clearing the target first
  // would destroy the source.
  EXPECT_EQ(File_Operation(Move, "a", "A", true), WinError::SharingViolation);
  EXPECT_EQ(File_Operation(Copy, "a", "b"), WinError::AccessDenied);
  EXPECT_EQ(File_Operation(Delete, "b"), WinError::AccessDenied);
  EXPECT_EQ(File_Operation(Move, "a", "none\\a"), WinError::PathNotFound);

  // An old time shows whether the move keeps it, as a fresh copy would carry the present one.
  const auto modified = fs::last_write_time("a") - std::chrono::hours(5);
  fs::last_write_time("a", modified);
  // Allowed to replace, the move overwrites even a target without write permission.
  EXPECT_EQ(File_Operation(Move, "a", "b", true), WinError::None);
  // The target name exists here only as the source itself, so a change of case goes through.
  EXPECT_EQ(File_Operation(Rename, "b", "B"), WinError::None);
  EXPECT_THAT(Names_In(".", ListingKind::Both), ElementsAre("B"));
  EXPECT_EQ(Read_File("B"), "A");
  EXPECT_EQ(fs::last_write_time("B"), modified);
}

// Gives each test a small source tree and an empty target. One name cannot be written in the
// Windows code page, and a link leads to a folder outside, so a job that follows links would show
// by touching "outside/kept".
class Trees : public testing::Test {
 protected:
  Trees() {
    Write_File("Source/a.txt", "a");
    Write_File("Source/Sub/b.txt", "b");
    Write_File("Source/Sub/文書", "c");
    Write_File("outside/kept", "k");
    fs::create_directory_symlink(fs::absolute("outside"), "Source/link");
    fs::create_directory("Target");
  }
};

TEST_F(Trees, AreCopiedMovedAndDeletedWithoutFollowingLinks) {
  Write_File("Source/do.copy", "");
  // The space after the name is dropped and the case ignored, as Windows does.
  EXPECT_EQ(Tree_Copy("source ", "TARGET", {.recursive = true}), 0);
  fs::create_directory("moved");
  EXPECT_EQ(Tree_Copy("target\\*.*", "Moved\\", {.mode = Move, .recursive = true}), 0);
  EXPECT_TRUE(fs::is_empty("Target"));
  // Links are compared as links, so the comparison fails if one was replaced by a copy of its
  // folder.
  const test::Outcome difference =
      test::Run_Command({"/usr/bin/diff", {"-r", "--no-dereference", "Source", "moved"}});
  EXPECT_EQ(difference.exitCode, 0) << difference.output;
  EXPECT_FALSE(fs::exists("Source/do.copy"));

  EXPECT_EQ(Delete_Files("MOVED", true, true), 0);
  EXPECT_FALSE(fs::exists("moved"));
  // The link went with its tree, but not what it pointed to.
  EXPECT_TRUE(fs::exists("outside/kept"));
}

TEST_F(Trees, MoveKeepsADirectoryWhoseTargetCannotBeMade) {
  Write_File("Target/Sub", "a file in the way");
  // The folder Sub cannot be made where a file has its name, which gives 183, the Windows code for
  // something that already exists. A move that cleared the source all the same would lose both
  // files in it.
  EXPECT_EQ(Tree_Copy("Source", "Target", {.mode = Move, .clear = true, .recursive = true}),
            kPartialFailure + 183);
  EXPECT_EQ(Read_File("Source/Sub/b.txt"), "b");
}

TEST_F(Trees, MoveKeepsAndReportsAFileThatTheCallbackLetsPass) {
  const File held = Held("Source/Sub/b.txt");
  int retries = 0;
  const auto progress = [&](const std::string&, WinError outcome) {
    // The count rises only on failures. The first asks for a retry, the second lets the file pass,
    // hence 2 below.
    return Failed(outcome) && retries++ == 0 ? TreeProgress::Retry : TreeProgress::GoOn;
  };
  EXPECT_EQ(Tree_Copy("Source", "Target", {Move, true, true, progress}), kPartialFailure + 32);
  EXPECT_EQ(retries, 2);
  EXPECT_EQ(Read_File("Source/Sub/b.txt"), "b");
  const auto stop = [](const std::string&, WinError) { return TreeProgress::Stop; };
  // Stopping at a file that failed gives that file's error negated, 32 being the code for a file
  // in use.
  EXPECT_EQ(Tree_Copy("Source", "Target", {Move, true, true, stop}), -32);
}

TEST_F(Trees, CopyThatIsStoppedIsNoSuccess) {
  const auto stop = [](const std::string&, WinError) { return TreeProgress::Stop; };
  // With no failed file to blame, the result is the negated Windows code for a cancelled
  // operation.
  EXPECT_EQ(Tree_Copy("Source", "Target", {.recursive = true, .progress = stop}), -1223);
}

TEST_F(Trees, MoveToAnotherFileSystemIsWholeOrNotAtAll) {
  // A plain rename cannot cross file systems, so this path makes the move copy and then delete.
  // mkdtemp fills in the X's in place and needs a string it can write to.
  std::string pattern = "/dev/shm/kiv-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path elsewhere = pattern;
  // Guards the test itself: on the same file system it would prove nothing.
  EXPECT_NE(Status_Of(elsewhere)->st_dev, Status_Of(".")->st_dev);
  const std::string target = Program_Path(elsewhere / "moved");
  {
    // One file in use must stop the whole move, with the source complete and nothing left at the
    // target. The lock ends with this block, so that the second try can succeed.
    const File held = Held("Source/a.txt");
    EXPECT_EQ(File_Operation(Rename, "Source", target), WinError::SharingViolation);
    EXPECT_EQ(Read_File("Source/Sub/b.txt"), "b");
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
  EXPECT_EQ(File_Operation(Rename, "Source", target), WinError::None);
  EXPECT_EQ(Read_File(elsewhere / "moved/Sub/b.txt"), "b");
  EXPECT_TRUE(fs::is_symlink(elsewhere / "moved/link"));
  EXPECT_FALSE(fs::exists("Source"));
  EXPECT_TRUE(fs::exists("outside/kept"));
  // This folder is outside the working directory and has to be removed by hand.
  fs::remove_all(elsewhere);
}

TEST_F(Trees, MoveNeverPilesFilesOnOneName) {
  // "single" is no folder, so it is taken as a file name. The first file gets it, and the second
  // is refused and stays in the source.
  EXPECT_EQ(Tree_Copy("Source\\Sub", "single", {.mode = Move, .clear = true}),
            kPartialFailure + 183);
  EXPECT_EQ(Read_File("single"), "b");
  EXPECT_EQ(Read_File("Source/Sub/文書"), "c");
}

TEST_F(Trees, CopyMapsNamesAndStaysOutOfItsOwnTarget) {
  // The star in the target stands for the part matched in the source, so a.txt becomes a.bak.
  EXPECT_EQ(Tree_Copy("source\\*.txt", "target\\*.bak", {}), 0);
  EXPECT_EQ(Read_File("Target/a.bak"), "a");
  // 2 is the Windows code for a file that is not found.
  EXPECT_EQ(Tree_Copy("source\\*.none", "target", {}), 2);
  // The target lies inside the source. Unless it is left out, the copy would meet its own output
  // and make Sub/Sub.
  EXPECT_EQ(Tree_Copy("Source", "Source\\Sub", {.recursive = true}), 0);
  EXPECT_FALSE(fs::exists("Source/Sub/Sub"));
}

TEST_F(Trees, DeleteReportsAFileInUse) {
  const File held = Held("Source/a.txt");
  // The rest of the tree is still deleted; the file in use stays and sets the error, 32.
  EXPECT_EQ(Delete_Files("Source", true, true), kPartialFailure + 32);
  EXPECT_THAT(Names_In("Source", ListingKind::Both), ElementsAre("a.txt"));
}

}  // namespace
}  // namespace kiv
