/*
 * Starts a program with an app bar on an X desktop and waits until its trace tells the work area
 * before and after the bar takes its band.
 */
#include <gmock/gmock.h>

#include "app_bar.h"
#include "support/forms/live_program.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

TEST(AppBarTrace, SaysWhatTheWorkAreaWasAndWhatTheBandLeavesOfIt) {
  ProgramBuilder program;
  const FormHandle bar = Add_App_Bar(program).bar;
  Form(program, "principal", "Principal").OpenAtStart();
  bar.OpenAtStart();

  const test::XDesktop desktop;
  int width = 0;
  int height = 0;
  std::istringstream(desktop.Run("xdotool", {"getdisplaygeometry"})) >> width >> height;
  test::Installation installation;
  const auto running =
      installation.Start(program, {.environment = {desktop.Setting()}, .trace = "W"});
  // The band takes 40 pixels: on a desktop 768 high the line says 768 before and bottom = 728
  // after.
  const std::string wanted =
      fmt::format("set working area prev value = {} top = 0 bottom = {}", height, height - 40);
  EXPECT_TRUE(test::Wait_Until([&] { return running->Log().find(wanted) != std::string::npos; }))
      << running->Log();
}

}  // namespace
}  // namespace kiv::builder
