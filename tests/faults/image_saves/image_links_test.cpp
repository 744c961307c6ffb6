// A symbolic link at the name of a persistent memory file's image, as an operator puts one to keep
// the image on another disk: saves go through it to the image it stands for, and where it leads to
// no file, no save puts an image in its place.
#include <gmock/gmock.h>

#include <csignal>

#include "faults/image_saves/image_programs.h"
#include "support/damaged_files/damaged_files.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr int kAdded = 100;
constexpr std::string_view kNowhere = "where nothing stands";

class ImageLinks : public TwoPrograms {
 protected:
  ImageLinks() {
    fs::create_directories(installation / kFolder);
    fs::create_directories(Target().parent_path());
    fs::create_symlink(Target(), Image());
  }

  // Where the link leads: the image on the other disk.
  fs::path Target() const { return installation / "otro_disco" / "saldos"; }

  void ExpectTheLinkStands() {
    std::error_code error;
    EXPECT_TRUE(fs::is_symlink(Image(), error));
    EXPECT_EQ(fs::read_symlink(Image(), error), Target());
  }
};

auto Refused_Close() {
  return ElementsAre(
      AllOf(HasSubstr("CLOSE FAILED: "), HasSubstr("The file could not be closed [saldos, 1920]")),
      "closed");
}

// The image the link stands for is not there, as on a disk that is not mounted: the programs
// start empty, and neither close puts its image in place of the link, where before both were
// told closed and the last one's rename replaced the link and the other's records.
TEST_F(ImageLinks, FirstSavesThroughALinkThatLeadsNowhereReplaceNothing) {
  Balances first("uno");
  Balances second("dos");
  const auto one = StartStopped(first, [&](Code& code) { first.Add(code, 1, kAdded, "uno"); });
  const auto two =
      StartStopped(second, [&](Code& code) { second.Add(code, kAdded + 1, 2 * kAdded, "dos"); });
  ASSERT_TRUE(one && two);
  kill(one->Handle().Id(), SIGCONT);
  kill(two->Handle().Id(), SIGCONT);
  const test::RunResult firstClosed = one->Finish();
  const test::RunResult secondClosed = two->Finish();

  EXPECT_THAT(firstClosed.printed, Refused_Close()) << firstClosed.log;
  EXPECT_THAT(secondClosed.printed, Refused_Close()) << secondClosed.log;
  EXPECT_THAT(firstClosed.log,
              AllOf(HasSubstr("Table saldos, (load) persistentes_s"),
                    HasSubstr("saldos is a symbolic link of "), HasSubstr(kNowhere)));
  ExpectTheLinkStands();
  EXPECT_FALSE(fs::exists(Target()));
  // Each program's records are kept aside.
  const std::vector<fs::path> copies = test::Kept_Copies(installation / kFolder, "saldos");
  ASSERT_EQ(copies.size(), 2U);
  const std::string kept = test::Read_File(copies[0]) + test::Read_File(copies[1]);
  EXPECT_THAT(kept, AllOf(HasSubstr("uno"), HasSubstr("dos")));
  // A program that changes nothing closes the file as ever.
  const test::RunResult counted = installation.Run(counting.program);
  EXPECT_EQ(counted.exitCode, 0) << counted.log;
  EXPECT_THAT(counted.printed, ElementsAre("0"));
}

// Saves go through a link to the image it stands for and keep the link; once the image has gone
// from behind it while a program has the file open, that program's close fails, its records kept
// aside, and the link stays, where before the close was told done and cut the link off with an
// image of its own.
TEST_F(ImageLinks, SavesGoThroughTheLinkUntilItLeadsNowhere) {
  // An empty image holds no records: it starts the file on the other disk.
  test::Write_File(Target(), "");
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  ExpectTheLinkStands();
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords)));

  Balances first("uno");
  const auto stopped =
      StartStopped(first, [&](Code& code) { first.Add(code, kRecords + 1, kRecords + 1, "uno"); });
  ASSERT_TRUE(stopped);
  fs::rename(Target(), installation / "otro_disco" / "saldos.fuera");
  kill(stopped->Handle().Id(), SIGCONT);
  const test::RunResult closed = stopped->Finish();

  EXPECT_THAT(closed.printed, Refused_Close()) << closed.log;
  EXPECT_THAT(closed.log, AllOf(HasSubstr("Table saldos, (save) persistentes_s"),
                                HasSubstr("saldos is a symbolic link of "), HasSubstr(kNowhere),
                                HasSubstr("no save puts its image in place of the link")));
  ExpectTheLinkStands();
  EXPECT_FALSE(fs::exists(Target()));
  const std::vector<fs::path> copies = test::Kept_Copies(installation / kFolder, "saldos");
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_THAT(test::Read_File(copies[0]), HasSubstr("uno"));
}

}  // namespace
}  // namespace kiv::builder
