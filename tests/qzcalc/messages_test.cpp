// The UNO bridge has Spanish and English texts only: every language but Spanish reads English.
#include <gmock/gmock.h>

#include "platform/shared_memory.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv::qzcalc {
namespace {

using testing::HasSubstr;

// A block of the wrong size cannot be the queue's, and the system has no text for that.
TEST(CalcBridgeMessages, AnErrorWithoutASystemTextIsUnknownInEnglish) {
  SharedMemory wrongSize;
  ASSERT_FALSE(Failed(wrongSize.Create("FIRST", 4096)));
  const Command bridge{.program = test::System_Directory() / "qzcalc",
                       .environment = {"XL_NMAP=FIRST", "QZ_LANGUAGE=2", "LC_ALL=C.UTF-8"}};
  const test::Outcome outcome = test::Run_Command(bridge);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_THAT(outcome.errors, HasSubstr("MapViewOfFile <FIRST> was not successfuly created.\n"
                                        "Last error 0xd :Unknown error 13"));
}

}  // namespace
}  // namespace kiv::qzcalc
