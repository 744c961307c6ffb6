/*
 * Checks the platform layer that gives Windows behaviour on a POSIX system: path names, wildcards,
 * error numbers, file locks, the settings tree and shortcuts. The tests work on real files below
 * the current directory. Files are replaced by writing a temporary neighbour and putting it in
 * place on Commit, and several tests look at what other openers see meanwhile.
 */
#include <fcntl.h>
#include <gmock/gmock.h>

#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/settings_store.h"
#include "platform/shortcut.h"
#include "support/children.h"

namespace kiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::ElementsAre;

TEST(Paths, FindsFilesAsProgramsNameThem) {
  // Two names that differ only in case, so that an exact match must win over the first one found.
  for (const char* file : {"Año/bonos.dat", "Año/BONOS.dat", "kiv", "finlib.so"})
    Write_File(file, "");
  // Maps a drive letter and a network share to directories; entries are separated by semicolons.
  test::Set_Variable("QZ_DRIVES", "F:=" + fs::current_path().native() + ";\\\\srv\\apps=Año");
  const std::pair<std::string, fs::path> cases[] = {
      {"AÑO\\bonos.dat", "Año/bonos.dat"},
      {"año\\BONOS.dat", "Año/BONOS.dat"},
      {"año\\Nuevo\\", "Año/Nuevo/"},
      {"KIV.EXE", "kiv"},
      {"FinLib.DLL", "finlib.so"},
      {"año.exe", "año.exe"},
      {"f:\\KIV", fs::current_path() / "kiv"},
      {"\\\\SRV\\apps\\bonos.dat", "Año/bonos.dat"},
      {"C:\\TMP", "/tmp"},
  };
  for (const auto& [name, native] : cases) EXPECT_EQ(Native_Path(From_Utf8(name)), native) << name;
}

TEST(Paths, KeepsOutsideNamesInside) {
  Write_File("base/Sub/file", "");
  fs::create_directory_symlink("/etc", "base/out");
  // Points outside base at nothing. Creating a file by this name would create it there, so a
  // missing target is no reason to accept it.
  fs::create_symlink("../planted", "base/dangling");
  EXPECT_EQ(Path_Inside("base", "sub\\..\\SUB\\new"), "base/Sub/new");
  // Parents with either slash, an absolute path, a drive, a link that leads out, found without
  // regard to case, and the dangling one.
  for (const char* name : {"..\\x", "sub/../../x", "\\etc", "c:x", "OUT\\passwd", "dangling"}) {
    EXPECT_EQ(Path_Inside("base", name), std::nullopt) << name;
  }
}

TEST(Paths, MatchesWildcards) {
  // As on Windows, this pattern also takes names without a dot.
  EXPECT_TRUE(Matches_Wildcards("*.*", "TERMINAR"));
  // Case is ignored, and a star runs across dots.
  EXPECT_TRUE(Matches_Wildcards("b?n*.DAT", "Bonos.x.dat"));
  EXPECT_FALSE(Matches_Wildcards("*.dat", "bonos.data"));
}

TEST(File, AnswersWindowsErrors) {
  File first;
  File second;
  EXPECT_EQ(first.Open("missing", O_RDONLY), WinError::FileNotFound);
  // Both opens fail with ENOENT; only the missing directory tells the second from the first.
  EXPECT_EQ(first.Open("missing/too", O_RDONLY), WinError::PathNotFound);
  ASSERT_EQ(first.Open("held", O_RDWR | O_CREAT), WinError::None);
  ASSERT_EQ(second.Open("held", O_RDONLY), WinError::None);
  EXPECT_EQ(first.LockExclusive(), WinError::None);
  // The lock belongs to the open file and not to the process, so two handles in one program
  // exclude each other.
  EXPECT_EQ(second.LockShared(), WinError::SharingViolation);
}

TEST(File, IsReplacedWholeOrNotAtAll) {
  Write_File("data/saldo", "old");
  fs::permissions("data/saldo", fs::perms::owner_all);
  // Destroyed without Commit, it leaves the old contents alone.
  FileReplacement("data/saldo").Write("abandoned");
  EXPECT_EQ(Read_File("data/saldo"), "old");
  const std::string large(300'000, 'x');
  EXPECT_EQ(Replace_File("data/saldo", large), WinError::None);
  EXPECT_EQ(Read_File("data/saldo"), large);
  // The new version is another file, so the old one's permissions have to be carried over.
  EXPECT_EQ(fs::status("data/saldo").permissions(), fs::perms::owner_all);
  // Only saldo itself: neither the abandoned version nor the committed one left its temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator("data"), {}), 1);
}

// A new version that kiv writes itself is held by its writer, so that a sweep of another machine
// leaves it, and once it is in place nothing holds the file.
TEST(File, IsHeldWhileItsNewVersionIsWrittenAndNoLongerOnceInPlace) {
  fs::create_directory("held");
  {
    FileReplacement replacement("held/saldo");
    ASSERT_EQ(replacement.Write("new"), WinError::None);
    File seen;
    ASSERT_EQ(seen.Open(replacement.TemporaryPath(), O_RDONLY), WinError::None);
    EXPECT_TRUE(Is_Held_While_Written(seen));
    seen.Close();
    ASSERT_EQ(replacement.Commit(), WinError::None);
    File placed;
    ASSERT_EQ(placed.Open("held/saldo", O_RDWR), WinError::None);
    // Both kinds of lock are tried while the replacement still exists. A length of zero covers the
    // whole file, and the write lock needs the O_RDWR above.
    EXPECT_EQ(placed.LockExclusive(), WinError::None);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(placed.Get(), F_OFD_SETLK, &range), 0) << "the writer's lock outlived it";
  }
  EXPECT_EQ(Read_File("held/saldo"), "new");
}

// What a writer that has ended left is swept, whichever user it ran as; what a live one writes
// stays, also when it is another user's.
TEST(File, SweepsOnlyTheNewVersionsOfWritersThatHaveEnded) {
  test::Child live({.program = "/bin/sleep", .arguments = {"60"}});
  pid_t ended = 0;
  {
    test::Child gone({.program = "/bin/true"});
    // Kept as the id of a writer that no longer runs.
    ended = gone.Handle().Id();
    gone.Finish();
  }
  fs::create_directory("shared");
  struct Case {
    pid_t writer;
    uid_t owner;
    bool stays;
  };
  // Whether the writer lives decides alone; the owner, own or foreign, must make no difference.
  const Case cases[] = {{live.Handle().Id(), geteuid(), true},
                        {live.Handle().Id(), 41001, true},
                        {ended, geteuid(), false},
                        {ended, 41001, false}};
  for (const Case& one : cases) {
    const fs::path path = fmt::format("shared/.kiv-{}-{}.tmp", one.writer, one.owner);
    Write_File(path, "part");
    // Giving a file to another user takes root's rights. The group of -1 leaves the group
    // unchanged.
    ASSERT_EQ(chown(path.c_str(), one.owner, static_cast<gid_t>(-1)), 0);
  }
  Sweep_Abandoned_Replacements("shared");
  for (const Case& one : cases) {
    EXPECT_EQ(fs::exists(fmt::format("shared/.kiv-{}-{}.tmp", one.writer, one.owner)), one.stays)
        << "writer " << one.writer << " of user " << one.owner;
  }
}

TEST(Settings, KeepsATreeInCreationOrder) {
  using namespace settings;
  // The zero byte would cut a plain literal short, hence the explicit length of 2.
  const Value place{"Place", Type::Binary, std::string("\0\1", 2)};
  EXPECT_EQ(Read("R\\App", "Place"), std::nullopt);
  ASSERT_TRUE(Write("R\\App", {"Place", Type::Text, "first"}));
  ASSERT_TRUE(Write("R\\App", {"", Type::Text, ""}));
  // Key and value are found without regard to case. Type and data are replaced, but the value
  // keeps its place and its first spelling, as Values shows.
  ASSERT_TRUE(Write("r\\APP\\", {"PLACE", place.type, place.data}));
  // Only the backslash separates keys; the slash belongs to the name.
  ASSERT_TRUE(Write("R\\App\\a/b", place));
  ASSERT_TRUE(Create_Key("R\\Abc") && Create_Key("R\\Application"));
  EXPECT_THAT(Values("R\\app"), ElementsAre(place, Value{}));
  EXPECT_THAT(Subkeys("R"), ElementsAre("App", "Abc", "Application"));

  EXPECT_TRUE(Delete_Value("R\\App", "place"));
  EXPECT_FALSE(Delete_Value("R\\App", "place"));
  // Takes the keys below it too, but not Application, which merely begins with the same letters.
  EXPECT_TRUE(Delete_Tree("R\\App"));
  EXPECT_EQ(Read("R\\App\\a/b", "Place"), std::nullopt);
  EXPECT_THAT(Subkeys("R"), ElementsAre("Abc", "Application"));
}

TEST(Shortcut, RunsItsTargetWithItsArgumentsUntouched) {
  const Shortcut link{.target = "\\BIN\\SH.EXE",
                      .arguments = R"(-c "echo \"$0$DDIR\" > seen" "100% `a`")",
                      .directory = Program_Path(fs::current_path()),
                      .description = "Mesa\nExec=año"_ansi};
  const fs::path file = Shortcut_File("Mesa.LNK");
  ASSERT_EQ(Write_Shortcut(file, link), WinError::None);
  EXPECT_EQ(Shortcut_Name(file), "Mesa.lnk");
  EXPECT_EQ(Read_Shortcut(file), link);

  // The output has only $0, so this value must not reach the started program. The percent sign and
  // the backquotes must arrive unexpanded.
  test::Set_Variable("DDIR", "inherited");
  ASSERT_EQ(Run_Shortcut(file), WinError::None);
  // Run_Shortcut does not wait for the program to end.
  EXPECT_TRUE(test::Wait_Until([] { return Read_File("seen") == "100% `a`\n"; }));
}

TEST(Shortcut, ReadsEntriesOfOtherPrograms) {
  // The placeholder %F is dropped, and an Exec outside the first group does not count.
  Write_File("x.desktop", "[Desktop Entry]\nExec=edit \"a b\" %F\n[Other]\nExec=wrong\n");
  EXPECT_EQ(Read_Shortcut("x.desktop"), (Shortcut{.target = "edit", .arguments = "\"a b\""}));
}

}  // namespace
}  // namespace kiv
