// The real executable: without a display, under a window manager, and when it crashes.
#include <gmock/gmock.h>

#include <csignal>

#include "builder/blocks.h"
#include "builder/desktop.h"
#include "builder/forms.h"
#include "kiv/forms/event_dispatch.h"
#include "support/low_disk/low_disk.h"
#include "support/programs/run.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The body holds a copy of the text, because it is used after this function has returned.
Body Printing(std::string text) {
  return [text](Code& code) { code.Print(text); };
}

TEST(Application, SaysSoWhenThereIsNoDisplay) {
  ProgramBuilder program;
  Form(program, "principal", "Principal").OpenAtStart();
  // The first setting gives DISPLAY no value, and the second names a display that nothing serves.
  for (const char* display : {"DISPLAY", "DISPLAY=:6553"}) {
    const test::RunResult result = test::Run(program, {.environment = {display}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.errors, HasSubstr("DISPLAY"));
  }
}

TEST(Application, AProcedureMayCloseItsOwnWindowAtAnyMoment) {
  // Each round builds a new program in which the doomed form closes itself at one of four moments:
  // before or after its OpenFiles or its Display phase.
  for (const auto& [phase, before] : {std::pair{Phase::OpenFiles, true},
                                      {Phase::OpenFiles, false},
                                      {Phase::Display, true},
                                      {Phase::Display, false}}) {
    ProgramBuilder program;
    auto main = Form(program, "principal", "Principal");
    auto doomed = Form(program, "efímera", "Efímera");
    doomed.Label(1, 1, "adiós");
    (before ? Before : After)(doomed, phase, [&](Code& code) { CloseForm(code, doomed, true); });
    program.Start([&](Code& code) {
      Display(code, main);
      Display(code, doomed);
      Display(code, doomed, {.modal = true});
      // Reached when both Displays of the doomed form have returned; a modal form that failed to
      // close would hold the program before this line.
      code.Print("sigue");
      CloseForm(code, main);
    });
    EXPECT_THAT(test::Printed(program, {.windows = true}), ElementsAre("sigue"));
  }
}

TEST(Application, AModalFormMayCloseTheMainWindowOrEndTheProgram) {
  enum class Ending { MainAtOnce, MainPosted, Finish };
  // Three endings at three moments make nine programs. Each must end with code 0, with nothing in
  // the error output or the log, and with cierra printed once, so the closing code is not run
  // again while the windows come down.
  for (const Ending ending : {Ending::MainAtOnce, Ending::MainPosted, Ending::Finish}) {
    for (const auto& [phase, before] :
         {std::pair{Phase::OpenFiles, false}, {Phase::Display, true}, {Phase::Display, false}}) {
      ProgramBuilder program;
      auto main = Form(program, "principal", "Principal");
      auto modal = Form(program, "modal", "Modal");
      modal.Label(1, 1, "adiós");
      (before ? Before : After)(modal, phase, [&](Code& code) {
        code.Print("cierra");
        if (ending == Ending::Finish) {
          code.Finish();
        } else {
          // True closes the main window at once, from inside the modal form's phase; false posts
          // the closing for later.
          CloseForm(code, main, ending == Ending::MainAtOnce);
        }
      });
      program.Start([&](Code& code) {
        Display(code, main);
        Display(code, modal, {.modal = true});
      });
      const test::RunResult result = test::Run(program, {.windows = true});
      EXPECT_EQ(result.exitCode, 0) << static_cast<int>(ending) << result.errors;
      EXPECT_THAT(result.errors, testing::IsEmpty());
      EXPECT_THAT(result.loggedErrors, testing::IsEmpty());
      EXPECT_THAT(result.printed, ElementsAre("cierra"));
    }
  }
}

class OnADesktop : public testing::Test {
 protected:
  // The installation outlives a single run, so a second Start finds what the first one saved.
  std::unique_ptr<test::RunningProgram> Start(std::vector<std::string> environment = {}) {
    environment.push_back(desktop.Setting());
    return installation.Start(program, {.environment = std::move(environment)});
  }

  void AwaitActive(const std::string& window) {
    // A failed ASSERT returns from this helper and not from the test, which goes on.
    ASSERT_TRUE(test::Wait_Until([&] { return desktop.ActiveWindow() == window; }));
  }

  std::string Geometry(const std::string& window) {
    // The text from the first Absolute up to Depth holds position and size but not the window's
    // id, which may change from run to run. A report without Absolute makes substr throw.
    const std::string report = desktop.Run("xwininfo", {"-id", window});
    const size_t start = report.find("Absolute");
    return report.substr(start, report.find("Depth") - start);
  }

  struct Extent {
    int left = 0;
    int width = 0;
    int height = 0;
  };
  // As xwininfo reports it.
  Extent Extent_Of(const std::string& window) {
    const std::string report = desktop.Run("xwininfo", {"-id", window});
    // atoi skips the spaces after the name and stops at the end of the number, so a line with
    // Width: 520 gives 520. A missing name gives -1.
    auto value = [&report](std::string_view name) {
      const size_t at = report.find(name);
      return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + name.size());
    };
    return {value("Absolute upper-left X:"), value("Width:"), value("Height:")};
  }

  test::XDesktop desktop;
  test::Installation installation;
  ProgramBuilder program;
  FormHandle main = Form(program, "principal", "Principal").OpenAtStart();
};

TEST_F(OnADesktop, AModalFormFromATimedEventTakesTheKeysUntilItClosesItself) {
  const uint16_t open = program.Event();
  auto modal = Form(program, "modal", "Modal", 4, 20);
  main.Label(2, 2, "Principal");
  main.OnKey(VK_F2, [&](Code& code) { code.StartTimer(open, Timing::Every, 0.05); });
  main.OnKey(VK_F3, Printing("principal"));
  modal.OnKey(VK_F3, Printing("modal"));
  modal.OnKey(kControlBit | 'Q', [&](Code& code) { CloseForm(code, modal, true); });
  program.Start([&](Code& code) {
    code.OnEvent(open, [&] {
      // The timer repeats every 0.05 seconds, so it is stopped before the form is shown. The modal
      // Display holds this code until the form closes, which is why cerrada is printed after
      // modal.
      code.StopTimers(open);
      Display(code, modal, {.modal = true});
      code.Print("cerrada");
    });
  });

  const auto running = Start();
  const std::string mainWindow = desktop.AwaitWindow("Principal");
  AwaitActive(mainWindow);
  desktop.Run("xdotool", {"key", "F2"});
  const std::string modalWindow = desktop.AwaitWindow("Modal");
  AwaitActive(modalWindow);
  // The window manager is asked for the main window, and the modal one must become active again.
  // F3 then shows which form gets the keys, as both print their own word.
  desktop.Run("xdotool", {"windowactivate", mainWindow});
  AwaitActive(modalWindow);
  desktop.Run("xdotool", {"key", "F3"});
  ASSERT_TRUE(running->WaitForPrinted("modal"));
  desktop.Run("xdotool", {"key", "ctrl+q"});
  ASSERT_TRUE(running->WaitForPrinted("cerrada"));

  AwaitActive(mainWindow);
  desktop.Run("xdotool", {"key", "F3", "Escape"});
  const test::RunResult result = running->Finish();
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_THAT(result.printed, ElementsAre("modal", "cerrada", "principal"));
}

TEST_F(OnADesktop, AFormComesBackWhereItWasLeftWithoutCreeping) {
  // A table lets the form be resized.
  const FileHandle orders =
      program.File(StorageKind::Memory, "ordenes", {ViewSpec{{Text("papel", 6)}}}, {Key("papel")});
  Table(main, orders, 1, 1, 8, 30).Column("Papel", orders["papel"], 10);
  program.Start([&](Code& code) { code.Open(orders); });

  std::string left;
  Extent moved;
  // Run 0 moves and resizes the window. Run 1 notes where it came back, and runs 2 and 3 must
  // match that text exactly, so a shift of one pixel at each start would show.
  for (int run = 0; run < 4; ++run) {
    const auto running = Start();
    const std::string window = desktop.AwaitWindow("Principal");
    AwaitActive(window);
    if (run == 0) {
      const Extent initial = Extent_Of(window);
      // The numbers are gravity, left, top, width and height.
      desktop.Run("wmctrl", {"-i", "-r", window, "-e", "0,321,234,520,330"});
      ASSERT_TRUE(test::Wait_Until([&] {
        moved = Extent_Of(window);
        return moved.width == 520 && moved.left != initial.left && moved.height != initial.height;
      }));
    } else if (run == 1) {
      left = Geometry(window);
    } else {
      EXPECT_EQ(Geometry(window), left) << "run " << run;
    }
    // Comparing with run 1 alone would hide an error made in the first return, so the left edge
    // and the width are also held against the extent from run 0.
    if (run > 0) {
      const Extent now = Extent_Of(window);
      EXPECT_EQ(now.left, moved.left);
      EXPECT_EQ(now.width, moved.width);
    }
    desktop.Run("xdotool", {"key", "Escape"});
    EXPECT_EQ(running->Finish().exitCode, 0);
  }
}

TEST_F(OnADesktop, SavedWindowsComeBackInTheirOrderAndPlace) {
  std::vector<FormHandle> others;
  for (const char* name : {"uno", "dos", "tres"}) {
    others.push_back(Form(program, name, name, 3, 20));
    // A restored window opens the next before its own phases end.
    Before(others.back(), Phase::OpenFiles, Printing(name));
  }
  // The program's own keys, whichever of its windows has the focus.
  program.Start([&](Code& code) {
    code.OnKey(VK_F2, [&] { SaveWindows(code, "estado"); });
    code.OnKey(VK_F3, [&] { RestoreWindows(code, "estado"); });
    code.OnKey(VK_F4, [&] {
      for (const FormHandle& form : others) Display(code, form);
    });
    code.OnKey(VK_F9, [&] { code.Finish(); });
  });

  std::string placed;
  {
    // The first program ends inside this block, and the next one starts from the state it saved.
    const auto running = Start();
    AwaitActive(desktop.AwaitWindow("Principal"));
    desktop.Run("xdotool", {"key", "F4"});
    const std::string second = desktop.AwaitWindow("dos");
    AwaitActive(desktop.AwaitWindow("tres"));
    const Extent initial = Extent_Of(second);
    // A size of -1 leaves the width and the height as they are.
    desktop.Run("wmctrl", {"-i", "-r", second, "-e", "0,402,301,-1,-1"});
    ASSERT_TRUE(test::Wait_Until([&] { return Extent_Of(second).left != initial.left; }));
    placed = Geometry(second);
    desktop.Run("xdotool", {"key", "F2", "F9"});
    const test::RunResult result = running->Finish();
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_THAT(result.printed, ElementsAre("uno", "dos", "tres"));
  }

  const auto running = Start();
  AwaitActive(desktop.AwaitWindow("Principal"));
  desktop.Run("xdotool", {"key", "F3"});
  // The word tres comes last, so by then the other two windows have been opened as well.
  ASSERT_TRUE(running->WaitForPrinted("tres"));
  EXPECT_EQ(Geometry(desktop.AwaitWindow("dos")), placed);
  desktop.AwaitWindow("uno");
  AwaitActive(desktop.AwaitWindow("tres"));
  desktop.Run("xdotool", {"key", "F9"});
  const test::RunResult result = running->Finish();
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_THAT(result.printed, ElementsAre("uno", "dos", "tres"));
  EXPECT_THAT(result.loggedErrors, testing::IsEmpty());
}

TEST_F(OnADesktop, ACrashLeavesAReportAndShowsItFromAFreshProcess) {
  // What else the machine writes meanwhile cannot leave too little room for the dump.
  const auto running = Start(test::Roomy_Disk());
  desktop.AwaitWindow("Principal");
  // The signal crashes the real process, and the window titled Error shows the report. The log
  // must name a dump with eight digits, an underscore and six digits in its name, and hold a call
  // stack.
  running->Handle().Signal(SIGSEGV);
  desktop.AwaitWindow("Error");
  const test::RunResult result = running->Finish();
  EXPECT_NE(result.exitCode, 0);
  EXPECT_THAT(result.log, testing::ContainsRegex("qz\\.[0-9]{8}_[0-9]{6}\\.dmp"));
  EXPECT_THAT(result.log, HasSubstr("Call Stack:"));
}

}  // namespace
}  // namespace kiv::builder
