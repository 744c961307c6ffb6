// A file that arrives from another node is told finished only once it is on the disk where it was
// placed: a disk that cannot keep it has the transfer told failed.
#include "agent_fixture.h"
#include "support/failing_files/failing_files.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(PlacedTransfer, AFileThatCannotBeSyncedIsToldFailed) {
  const struct {
    const char* what;
    std::vector<std::string> disk;
    const char* line;
  } cases[] = {
      // As it arrives in the transfer directory, before it is placed.
      {"received", test::Unsyncable_Files("tmp/cierre.bin"), "so it is not placed"},
      // Where it is placed.
      {"placed", test::Unsyncable_Files("entrada/cierre.bin"), "a power cut could take it back"},
  };
  for (const auto& failing : cases) {
    SCOPED_TRACE(failing.what);
    RelayedNode sender("0001", 1, [](Code& code) {
      Upload(code, "cierre.bin", {.target = "entrada", .node = "0002", .speed = 4000});
    });
    RelayedNode receiver("0002", 1);
    Write_File(sender.installation / "cierre.bin", Noise(50'000));
    const std::vector<std::string> events = Relay(sender, receiver, failing.disk);
    EXPECT_THAT(events, Not(testing::Contains("61"))) << receiver.last.log;
    EXPECT_THAT(receiver.last.log, HasSubstr(failing.line));
  }
  // On a sound disk it is told finished.
  RelayedNode sender("0001", 1, [](Code& code) {
    Upload(code, "cierre.bin", {.target = "entrada", .node = "0002", .speed = 4000});
  });
  RelayedNode receiver("0002", 1);
  Write_File(sender.installation / "cierre.bin", Noise(50'000));
  EXPECT_THAT(Relay(sender, receiver), ElementsAre("60", "61"));
}

}  // namespace
}  // namespace kiv::builder
