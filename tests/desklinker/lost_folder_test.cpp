// desklinker started in a folder that is no longer there.
#include <gmock/gmock.h>

#include "support/children.h"
#include "support/locations.h"

namespace kiv {
namespace {

// It cannot tell which installation it was started for, and a script must not take that for done.
TEST(DesklinkerFolder, OneThatIsGoneEndsWithAStatusOfItsOwn) {
  const std::string desklinker = (test::System_Directory() / "desklinker").native();
  const test::Outcome outcome = test::Run_Command(
      {.program = "/bin/sh",
       .arguments = {"-c", "mkdir gone && cd gone && rmdir ../gone && exec \"$0\"", desklinker}});
  EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
}

}  // namespace
}  // namespace kiv
