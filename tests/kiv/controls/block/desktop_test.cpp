// A table under a window manager, with real keys and a real mouse.

#include "support/servers/x_desktop.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

// Runs the program on an X desktop and checks that outside keys and clicks arrive as table events.
TEST(BlockOnADesktop, KeysAndClicksReachTheProgram) {
  OrderTable t;
  t.Fill();
  t.form.OpenAtStart();
  t.table.OnKey(kEventSelectionChange, t.PrintingPaper());
  t.table.OnKey(WM_LBUTTONDBLCLK, t.Printing("elegida"));
  t.table.OnKey(kHeadingEventBase + kEventClick, [](Code& code) {
    code.Print("encabezado");
    code.Finish();
  });

  const test::XDesktop desktop;
  test::Installation installation;
  const auto running = installation.Start(t.program, {.environment = {desktop.Setting()}});
  const std::string window = desktop.AwaitWindow("Ordenes");
  // The keys go to whichever window is active, so sending them earlier could lose them.
  ASSERT_TRUE(test::Wait_Until([&] { return desktop.ActiveWindow() == window; }));
  // Right stays on the record and prints nothing; Return has no handler and acts as a double
  // click.
  desktop.Run("xdotool", {"key", "Down", "Right", "Return"});
  desktop.Run("xdotool", {"mousemove", "--window", window, "40", "8", "click", "1"});
  EXPECT_THAT(running->Finish().printed, ElementsAre("AAA", "BBB", "elegida", "encabezado"));
}

}  // namespace
}  // namespace kiv::builder
