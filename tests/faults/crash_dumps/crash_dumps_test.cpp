// A real program that crashes, and the dumps that it leaves in its working directory.
#include <gmock/gmock.h>

#include "support/low_disk/low_disk.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using test::Write_File;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

std::vector<std::string> Dumps_In(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".dmp")) names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

class Crash : public testing::Test {
 protected:
  test::RunResult Crash_Program(const test::RunOptions& options = {}) {
    ProgramBuilder program;
    const uint16_t never = program.Event();
    program.Start([&](Code& code) {
      code.AllowDispatch();
      code.Print("listo");
      code.WaitFor(never);
    });
    const auto running = installation.Start(program, options);
    EXPECT_TRUE(running->WaitForPrinted("listo"));
    running->Handle().Signal(SIGSEGV);
    test::RunResult result = running->Finish();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_THAT(result.errors, HasSubstr("Call Stack:"));
    return result;
  }

  test::Installation installation;
};

TEST_F(Crash, KeepsTheFullDumpAndOnlyTheNewestFive) {
  for (int second = 0; second < 6; ++second)
    Write_File(installation / fmt::format("qz.20200101_00000{}.dmp", second), "old");
  Write_File(installation / "otro.dmp", "not one of ours");

  Crash_Program();
  const std::vector<std::string> dumps = Dumps_In(installation.Directory());
  ASSERT_EQ(dumps.size(), 6) << fmt::format("{}", fmt::join(dumps, " "));
  EXPECT_THAT(std::vector(dumps.begin(), dumps.begin() + 5),
              ElementsAre("otro.dmp", "qz.20200101_000002.dmp", "qz.20200101_000003.dmp",
                          "qz.20200101_000004.dmp", "qz.20200101_000005.dmp"));
  const std::string fresh = test::Read_File(installation / dumps.back());
  EXPECT_TRUE(
      fresh.starts_with("\x7F"
                        "ELF"))
      << dumps.back();
  EXPECT_GT(fresh.size(), 1 << 20);
}

TEST_F(Crash, WritesNoDumpThatWouldLeaveLessThanATenthOfTheDiskFree) {
  const struct {
    std::vector<std::string> disk;
    std::string_view why;
  } cases[] = {
      {test::Nearly_Full_Disk(), "No dump was written: less than a tenth of the disk is free"},
      {test::Disk_With_Room_For(1 << 20, installation.Directory()),
       "No dump was written: it would have left less than a tenth of the disk free"},
  };
  for (const auto& [disk, why] : cases) {
    SCOPED_TRACE(why);
    const test::RunResult result = Crash_Program({.environment = disk});
    EXPECT_THAT(Dumps_In(installation.Directory()), IsEmpty());
    EXPECT_THAT(result.errors, HasSubstr(std::string(why)));
    EXPECT_THAT(result.log, HasSubstr("Call Stack:"));
  }
  EXPECT_THAT(Crash_Program().errors, Not(HasSubstr("No dump")));
}

}  // namespace
}  // namespace kiv::builder
