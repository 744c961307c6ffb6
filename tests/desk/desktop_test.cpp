// The private desktop on which the desk's tests look for windows.
#include <gmock/gmock.h>

#include "support/servers/x_desktop.h"

namespace kiv {
namespace {

// A search walks every window on the screen; one that goes away meanwhile must not hide the window
// sought, as a box that closes beside the desk's main window does.
TEST(Desktop, FindsAWindowWhileOthersComeAndGo) {
  const test::XDesktop desktop;
  test::Child steady({.program = "xmessage",
                      .arguments = {"-title", "Firme", "queda"},
                      .environment = {desktop.Setting()}});
  desktop.AwaitWindow("Firme");
  // Boxes that each close themselves a second after they open, one every twenty milliseconds.
  test::Child passing({.program = "sh",
                       .arguments = {"-c",
                                     "for i in $(seq 150); do"
                                     "  xmessage -timeout 1 -title Paso $i >/dev/null 2>&1 &"
                                     "  sleep 0.02; done; wait"},
                       .environment = {desktop.Setting()}});
  int missed = 0;
  constexpr int kSearches = 200;
  for (int i = 0; i < kSearches; ++i) missed += desktop.FindWindow("Firme").empty();
  EXPECT_EQ(missed, 0) << "of " << kSearches << " searches";
}

}  // namespace
}  // namespace kiv
