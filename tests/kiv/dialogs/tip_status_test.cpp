/*
 * Shows two tips over a live program and checks that part 0 of the main window's status bar
 * follows the newest tip still showing, goes back to the older one when that is hidden, and is
 * empty without tips.
 */
#include <gmock/gmock.h>

#include "builder/window_statements.h"
#include "kiv/dialogs/tips.h"
#include "kiv/forms/status_bar.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

TEST(TipStatus, TheMainWindowsStatusBarSaysWhatTheNewestTipSaysUntilNoneShows) {
  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Mesa").OpenAtStart();
  const auto left = form.Label(1, 1, "a");
  const auto far = form.Label(8, 30, "b");
  test::LiveProgram app(program);
  const Our_CStatusBar* bar = Main_Ventana()->StatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->PartText(0).toStdString(), "");

  Show_Tip(app.Control(left).Handle(), "Log activado");
  EXPECT_EQ(bar->PartText(0).toStdString(), "Log activado");
  // The line break in the tip becomes a space in the bar.
  Show_Tip(app.Control(far).Handle(), "Precio\nfuera de rango");
  EXPECT_EQ(bar->PartText(0).toStdString(), "Precio fuera de rango");
  app.Screenshot(*Main_Ventana(), "tip-status");
  // The newer tip goes, and the older one still shows.
  const_cast<CTip*>(Shown_Tips().front())->Hide();
  // The front of Shown_Tips() is the newest tip, so the Hide above took away the second one and
  // left the first.
  EXPECT_EQ(bar->PartText(0).toStdString(), "Log activado");
  Hide_Tips();
  EXPECT_EQ(bar->PartText(0).toStdString(), "");
  EXPECT_EQ(bar->ClockPart(), 1);
}

}  // namespace
}  // namespace kiv::builder
