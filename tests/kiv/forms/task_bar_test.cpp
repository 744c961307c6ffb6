#include <gmock/gmock.h>

#include <sstream>

#include "kiv/forms/window_flags.h"
#include "qz/base/text.h"
#include "support/forms/live_program.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

// What xprop says of a window's class: `WM_CLASS(STRING) = "instance", "class"`.
std::string Class_Of(const test::XDesktop& desktop, const std::string& window) {
  const std::string said = desktop.Run("xprop", {"-id", window, "WM_CLASS"});
  const size_t equals = said.find(" = ");
  return equals == said.npos ? said : std::string(Trim_White(said.substr(equals + 3)));
}

// A task bar groups windows by their class: each running program's stand apart from those of any
// other, as the class carries the id of the program's first window.
TEST(TaskBar, TheWindowsOfOneProgramShareAGroupThatNoOtherProgramHas) {
  ProgramBuilder program;
  Form(program, "principal", "Principal").OpenAtStart();
  const FormHandle alone = Form(program, "aparte", "Aparte");
  alone.Container().flags2 |= window_flags::kDesktopOwned;
  alone.OpenAtStart();
  Form(program, "ficha", "Ficha").OpenAtStart();

  const test::XDesktop desktop;
  test::Installation installation;
  const auto first = installation.Start(program, {.environment = {desktop.Setting()}});
  const std::string main = desktop.AwaitWindow("Principal");
  const std::string group = fmt::format("KivApp{}", main);
  EXPECT_EQ(Class_Of(desktop, main), fmt::format("\"{0}\", \"{0}\"", group));
  EXPECT_EQ(Class_Of(desktop, desktop.AwaitWindow("Aparte")), Class_Of(desktop, main));
  // A window that the main one owns has no button of its own on the bar.
  EXPECT_THAT(Class_Of(desktop, desktop.AwaitWindow("Ficha")),
              testing::Not(testing::HasSubstr("KivApp")));

  const auto second = installation.Start(program, {.environment = {desktop.Setting()}});
  std::string other;
  ASSERT_TRUE(test::Wait_Until([&] {
    const std::string found =
        desktop.Run("xdotool", {"search", "--onlyvisible", "--name", "^Principal$"});
    std::istringstream lines(found);
    for (std::string line; std::getline(lines, line);) {
      if (line != main) other = line;
    }
    return !other.empty();
  }));
  const std::string otherClass = Class_Of(desktop, other);
  EXPECT_THAT(otherClass, testing::HasSubstr("KivApp"));
  EXPECT_NE(otherClass, Class_Of(desktop, main));
}

}  // namespace
}  // namespace kiv::builder
