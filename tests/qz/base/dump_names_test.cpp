/*
 * Checks how crash dumps get their names and how old ones are cleared away. Place_Dump moves a
 * finished file to the first free name for its second, and Remove_Older_Dumps later deletes dumps
 * by the order of those names. The tests work on real files in the current directory and compare
 * its whole listing, so a stray file counts as a failure.
 */
#include "qz/base/dump_names.h"

#include <gmock/gmock.h>

#include <cerrno>

#include "support/scratch.h"

namespace kiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

constexpr std::time_t kSecond = 1'700'000'000;

// "qz.20231114_231320", in the local time of the test.
std::string Stem() {
  std::string name(First_Dump_Name(kSecond));
  // Cuts the four characters of ".dmp", so that a sequence number can go before them.
  return name.substr(0, name.size() - 4);
}

std::vector<std::string> Files_Here() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
  return names;
}

TEST(DumpNames, ADumpOfASecondThatHasOneTakesTheNextFreeName) {
  std::vector<std::string> placed;
  for (const char* bytes : {"uno", "dos", "tres"}) {
    Write_File("escrito", bytes);
    placed.emplace_back(Place_Dump("escrito", kSecond));
  }
  EXPECT_THAT(placed, ElementsAre(Stem() + ".dmp", Stem() + "-2.dmp", Stem() + "-3.dmp"));
  EXPECT_EQ(Read_File(placed[0]), "uno");
  EXPECT_EQ(Read_File(placed[2]), "tres");

  // Cleared first, so that an earlier error cannot pass for the one that Place_Dump must leave
  // behind with its empty name.
  errno = 0;
  EXPECT_EQ(Place_Dump("ausente", kSecond), "");
  EXPECT_EQ(errno, ENOENT);
  // The listing has just the placed dumps, so "escrito" was moved each time and the failed call
  // made nothing.
  EXPECT_THAT(Files_Here(), UnorderedElementsAreArray(placed));
}

// Later sequences of a second are newer, "-10" after "-9"; the dump just written stays, though its
// name is the oldest of all.
TEST(DumpNames, OnlyTheNewestStayBesideTheOneJustWritten) {
  Write_File(Stem() + ".dmp", "");
  for (int sequence = 2; sequence <= 10; ++sequence)
    Write_File(fmt::format("{}-{}.dmp", Stem(), sequence), "");
  Write_File("qz.20000101_000000.dmp", "");
  Write_File("otro.dmp", "");

  Remove_Older_Dumps(".", "", "./qz.20000101_000000.dmp");
  // Of the ten dumps of this second the four newest stay, -7 to -10; sorted as plain text, -10
  // would come before -2 and be lost. "otro.dmp" does not have the form of a dump's name and is
  // left alone.
  EXPECT_THAT(Files_Here(), UnorderedElementsAreArray(std::vector<std::string>{
                                "otro.dmp", "qz.20000101_000000.dmp", Stem() + "-7.dmp",
                                Stem() + "-8.dmp", Stem() + "-9.dmp", Stem() + "-10.dmp"}));
}

}  // namespace
}  // namespace kiv
