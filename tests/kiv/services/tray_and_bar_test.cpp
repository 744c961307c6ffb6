/*
 * Tests forms that live behind a tray icon and a bar that reserves a band of the screen. Some tray
 * tests run the program inside the test process through LiveProgram and post the icon's mouse
 * messages themselves, which gives direct access to the form, the menu and the tips. The others
 * run the program separately on an X desktop with real tools, and read the result from window
 * searches and the root window's work area.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QMenu>

#include "app_bar.h"
#include "kiv/dialogs/tips.h"
#include "kiv/forms/event_dispatch.h"
#include "kiv/forms/window_flags.h"
#include "platform/window_channel.h"
#include "support/forms/live_program.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

// The flag is added before the form is set to open at the start, and with |= so that the
// container's other flags stay.
FormHandle Tray_Form(ProgramBuilder& program) {
  const FormHandle form = Form(program, "principal", "Avisos");
  form.Container().flags2 |= window_flags::kTray;
  return form.OpenAtStart();
}

// Posts the message that a click on the icon would cause, with the mouse event as its last
// parameter, so no real tray is needed.
void Click_Icon(test::LiveProgram& app, const FormHandle& form, uint32_t mouse) {
  app.Do([&] { Post_Message(app.Form(form).Handle(), VWM_TRAY_NOTIFY, 0, mouse); });
}

TEST(Tray, WithoutOneTheWindowIsShown) {
  ProgramBuilder program;
  const FormHandle form = Tray_Form(program);
  test::LiveProgram app(program);
  EXPECT_TRUE(app.Form(form).isVisible());
  app.Close(form);
  EXPECT_TRUE(app.HasEnded());
}

TEST(Tray, ItsMenuHidesShowsAndEnds) {
  ProgramBuilder program;
  const FormHandle form = Tray_Form(program);
  test::LiveProgram app(program);
  // A resident form is hidden by Close instead of ending the program, so the last menu item is
  // needed to end it.
  app.Form(form).SetResident(true);
  // Item 0 shows the form, 1 hides it and 2 ends the program. The ASSERT leaves only this lambda
  // when no menu is open, so the test itself goes on.
  const auto choose = [&](int item) {
    Click_Icon(app, form, WM_RBUTTONUP);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    app.Do([=] {
      menu->hide();
      menu->actions().at(item)->trigger();
    });
  };
  choose(1);
  EXPECT_FALSE(app.Form(form).isVisible());
  choose(0);
  EXPECT_TRUE(app.Form(form).isVisible());
  app.Close(form);
  EXPECT_FALSE(app.Form(form).isVisible());
  choose(2);
  EXPECT_TRUE(app.HasEnded());
}

TEST(Tray, AProcedureTakesTheMenusPlaceAndAModalFormTakesBoth) {
  ProgramBuilder program;
  const FormHandle question = Form(program, "pregunta", "Pregunta");
  const FormHandle form = Tray_Form(program);
  form.OnKey(WM_RBUTTONUP | kTrayBit, [&](Code& code) {
    code.Print("propio");
    Accept(code, question, {.modal = true});
  });
  test::LiveProgram app(program);
  // The first click runs the procedure, which prints and opens the modal form. The second finds
  // that form open: nothing more is printed, no menu appears, and a tip says that input is
  // pending.
  Click_Icon(app, form, WM_RBUTTONUP);
  Click_Icon(app, form, WM_RBUTTONUP);
  EXPECT_THAT(app.Printed(), ElementsAre("propio"));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  ASSERT_EQ(Shown_Tips().size(), 1U);
  EXPECT_THAT(Shown_Tips().front()->Lines(), ElementsAre("Pending data input"));
}

TEST(Tray, OnADesktopTheWindowWaitsBehindItsIcon) {
  ProgramBuilder program;
  Tray_Form(program).OnKey(WM_LBUTTONUP | kTrayBit, [](Code& code) { code.Print("clic"); });
  const test::XDesktop desktop;
  const test::Child tray(
      {.program = "trayer",
       .arguments = {"--edge", "top", "--align", "left", "--widthtype", "request"},
       .environment = {desktop.Setting()}});
  // The tray has to be there before the program starts, since without one the window would be
  // shown at once.
  desktop.AwaitWindow("panel");
  test::Installation installation;
  const auto running = installation.Start(program, {.environment = {desktop.Setting()}});
  // Waiting until the program can be addressed shows that it is running, so the empty search below
  // means a hidden window and not one still to come.
  ASSERT_TRUE(test::Wait_Until(
      [] { return Instance_Address("Avisos").value_or(WindowAddress{}).process != 0; }));
  EXPECT_EQ(desktop.FindWindow("Avisos"), "");

  // The clicks are repeated until the window appears, because the icon may not have reached the
  // panel's corner by the first attempt.
  EXPECT_TRUE(test::Wait_Until([&] {
    desktop.Run("xdotool",
                {"mousemove", "12", "12", "click", "--repeat", "2", "--delay", "30", "1"});
    return !desktop.FindWindow("Avisos").empty();
  }));
  EXPECT_TRUE(running->WaitForPrinted("clic"));
}

TEST(AppBar, TakesItsBandFromTheWorkAreaUntilItFloats) {
  ProgramBuilder program;
  const auto [edge, bar] = Add_App_Bar(program);
  Form(program, "principal", "Principal").OpenAtStart().OnKey(VK_F2, [&](Code& code) {
    // The bar begins at edge 2, the bottom. The first F2 gives 1, the top, and the second gives 3,
    // where it floats and reserves nothing.
    code.Set(edge, Choose(edge == 2, 1, 3));
    Refresh(code, bar);
  });
  bar.OpenAtStart();

  const test::XDesktop desktop;
  int width = 0;
  int height = 0;
  std::istringstream(desktop.Run("xdotool", {"getdisplaygeometry"})) >> width >> height;
  const auto workArea = [&] { return desktop.Run("xprop", {"-root", "_NET_WORKAREA"}); };
  // The property lists x, y, width and height, so a bar of 40 at the top of a screen 600 high
  // reads as 0, 40, the width and 560.
  const auto becomes = [&](int top, int free) {
    const std::string wanted = fmt::format("= 0, {}, {}, {}", top, width, free);
    return test::Wait_Until([&] { return workArea().find(wanted) != std::string::npos; });
  };
  test::Installation installation;
  const auto running = installation.Start(program, {.environment = {desktop.Setting()}});
  // The form is activated with --sync first, so that the key reaches it and not the bar.
  const auto nextEdge = [&] {
    desktop.Run("xdotool",
                {"windowactivate", "--sync", desktop.AwaitWindow("Principal"), "key", "F2"});
  };

  ASSERT_TRUE(becomes(0, height - 40)) << workArea();
  EXPECT_THAT(desktop.Run("xwininfo", {"-id", desktop.AwaitWindow("Barra")}),
              testing::ContainsRegex(
                  fmt::format("Absolute upper-left Y: +{}\n.*Width: {}\n", height - 40, width)));
  nextEdge();
  ASSERT_TRUE(becomes(40, height - 40)) << workArea();
  nextEdge();
  EXPECT_TRUE(becomes(0, height)) << workArea();
}

}  // namespace
}  // namespace kiv::builder
