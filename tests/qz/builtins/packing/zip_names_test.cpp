#include <gmock/gmock.h>

#include "qz/base/trace_log.h"
#include "qz/builtins/packing/packing_worker.h"
#include "support/programs/run.h"

namespace kiv {
namespace {

using test::Read_File;
using test::Write_File;
using testing::HasSubstr;

int Zip_Job(PackingMode mode, std::string archive, std::vector<std::string> names) {
  int result = -1;
  EXPECT_TRUE(Pack_Start({mode, std::move(archive), std::move(names), true,
                          [&result](uint16_t outcome) { result = outcome; }}));
  Finish_Packing_Jobs();
  return result;
}

// The names before a switch are left out, and the ZIP code's messages carry its own tag.
TEST(ZipNames, StartAgainAfterASwitchAndTheLogNamesTheZipCode) {
  Write_File("early.txt", "e");
  Write_File("sub/late.txt", "l");
  EXPECT_EQ(Zip_Job(PackingMode::Pack, "z", {"early.txt", "-r", "sub"}), 0);
  const test::Outcome listing =
      test::Run_Command({.program = "unzip", .arguments = {"-Z1", "z.zip"}});
  EXPECT_EQ(listing.output, "sub/\nsub/late.txt\n");

  EXPECT_EQ(Zip_Job(PackingMode::Pack, "z", {"missing"}), 12);
  EXPECT_EQ(Zip_Job(PackingMode::Unpack, "z", {"-o", "nothing"}), 11);
  Log_Close();
  const std::string log = Read_File("qz.log");
  EXPECT_THAT(log, HasSubstr("ZZIP"));
  EXPECT_THAT(log, HasSubstr("UZIP"));
  EXPECT_THAT(log,
              testing::Not(testing::AnyOf(HasSubstr("EMPAQUETAR:"), HasSubstr("DESEMPAQUETAR:"))));
}

// A cabinet takes no switches, and does not take one for a file that it cannot find.
TEST(ZipNames, ACabinetLeavesSwitchesOut) {
  Write_File("a.txt", "a");
  int result = -1;
  EXPECT_TRUE(
      Pack_Start({PackingMode::Pack, "c", {"-r", "a.txt"}, false, [&result](uint16_t outcome) {
                    result = outcome;
                  }}));
  Finish_Packing_Jobs();
  EXPECT_EQ(result, 0);
  Log_Close();
  EXPECT_THAT(Read_File("qz.log"), testing::Not(HasSubstr("File -r")));
}

}  // namespace
}  // namespace kiv
