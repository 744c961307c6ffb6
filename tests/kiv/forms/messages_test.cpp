// Messages, redisplay and timed work.

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/help.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/status_bar.h"
#include "kiv/forms/tool_tips.h"
#include "probes.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;
using namespace test;
using testing::ElementsAre;

// Puts a hook in place for one test.
template <typename Hook>
class Replaced {
 public:
  // Swaps the hook in a single step and keeps the previous one. The guard needs a name, because a
  // temporary would put the old hook back at the end of the statement.
  template <typename Function>
  Replaced(Hook& hook, Function function) : hook_(hook), real_(std::exchange(hook, function)) {}
  // Guards declared after the LiveProgram are destroyed before it, so the previous hook is back
  // while the program still exists.
  ~Replaced() { hook_ = real_; }

 private:
  // A reference, so the hook has to outlive the guard.
  Hook& hook_;
  Hook real_;
};

class FormMessages : public testing::Test {
 protected:
  ProgramBuilder program;
  FormHandle main = Form(program, "principal", "Principal").OpenAtStart();
};

// The title is an expression on a counter that the timed event raises every 0.02 seconds. Seeing
// it pass before + 2 takes several redisplays of the main form while the modal one is open.
TEST_F(FormMessages, TimedEventsRedisplayTheFormEvenUnderAModalOne) {
  const Expr count = program.Variable(Int32("cuenta"));
  const uint16_t tick = program.Event();
  program.Start([&](Code& code) {
    code.OnEvent(tick, [&] { code.Increment(count); });
    code.StartTimer(tick, Timing::Every, 0.02);
  });
  main.Attr().title = program.Expression(count);
  RedisplayedOn(main, tick);
  auto modal = Form(program, "modal", "Modal");

  LiveProgram app(program);
  Open(app, modal, OpenMode::Modal);
  const int before = std::stoi(app.Form(main).GetTitleText());
  EXPECT_TRUE(app.WaitUntil([&] { return std::stoi(app.Form(main).GetTitleText()) > before + 2; }));
}

TEST_F(FormMessages, TheClockGoesOnUnderAModalFormOpenedByATimedEvent) {
  const uint16_t alarm = program.Event();
  auto modal = Form(program, "modal", "Modal");
  program.Start([&](Code& code) {
    // Displaying a modal form from the event's handler keeps that handler running until the form
    // closes, so the clock has to go on while a timed event is still unfinished.
    code.OnEvent(alarm, [&] { Display(code, modal, {.modal = true}); });
    code.StartTimer(alarm, Timing::Every, 0.02);
  });
  LiveProgram app(program);
  ASSERT_TRUE(app.WaitUntil([&] { return app.IsOpen(modal); }));
  const QString before = app.Form(main).StatusBar()->ClockText();
  EXPECT_TRUE(app.WaitUntil([&] { return app.Form(main).StatusBar()->ClockText() != before; }));
}

// Both kinds of request are made twice in one turn. Merged by kind, they leave two redisplays for
// the form's own control instead of four, and one for the live control, which belongs to another
// form.
TEST_F(FormMessages, PostedRedisplaysAreMergedAndReachLiveControls) {
  auto own = main.Label(1, 1, "a");
  auto live = Form(program, "otra", "Otra").OpenAtStart().Label(1, 1, "b");
  LiveProgram app(program, kWithProbes);
  Add_Live_Control(app.Control(live));
  app.Do([&] {
    for (int i = 0; i < 2; ++i) {
      app.Form(main).PostRedisplay();
      app.Form(main).QueueRedisplayObject(app.Control(own).GetDefinition());
    }
  });
  EXPECT_EQ(app.Control<Probe>(own).redisplays, 2);
  EXPECT_EQ(app.Control<Probe>(live).redisplays, 1);
}

// These messages carry addresses when the toolkit sends them itself. A program can send the same
// numbers with any values, so 0xBAD has to be answered with 0 and not followed as a pointer.
TEST_F(FormMessages, NumbersFromAProgramAreNeverTakenForAddresses) {
  LiveProgram app(program, kWithProbes);
  const WindowHandle window = app.Form(main).Handle();
  app.Do([&] {
    for (uint32_t number :
         {VWM_OBJECT_OP, VWM_GET_COLOR_TABLE, VWM_GET_WINDOW_RECT, VWM_SHOW_CUSTOM_TIP,
          VWM_TRANSFER_EVENT, VWM_PRINTER_ERROR, VWM_EFECTO_STEP}) {
      EXPECT_EQ(Send_Message(window, number, 0xBAD, 0xBAD), 0) << number;
    }
    EXPECT_EQ(Send_Message(window, VWM_QUERY_METRIC, 11), app.Form(main).WindowRect().Width());
    EXPECT_EQ(Send_Message(window, VWM_MODAL_STATE), 4);
    // Comes last because closing the main form ends the program.
    EXPECT_EQ(Send_Message(window, VWM_CLOSE_REQUEST), 2);
  });
  EXPECT_TRUE(app.HasEnded());
}

// The display is only posted, while the close takes effect at once, so the operation arrives when
// its window is already gone. It must not bring the window back: only the main one is counted.
TEST_F(FormMessages, ADeferredOperationOnAClosedWindowIsDropped) {
  auto form = Form(program, "ficha", "Ficha");
  LiveProgram app(program);
  app.Do([&] {
    Window_Of(form)->PostOperation(WindowOperation::Display);
    Window_Of(form)->Close(CloseTiming::Now);
  });
  EXPECT_EQ(Window_Count(), 1u);
}

TEST_F(FormMessages, ARestoreGoesOnAfterAWindowRefusedToClose) {
  auto stubborn = Form(program, "terca", "Terca").OpenAtStart().OnKey(kEventClose, Prints("no"));
  LiveProgram app(program);
  std::vector<std::string> printedByThen;
  // Notes what had been printed when the restore resumed. Had it resumed before the refusal, or
  // not at all, the list would be empty.
  const Replaced resume(Form_Hooks().resumeRestore, [&] { printedByThen = app.Printed(); });
  app.Do([&] {
    Post_Message(app.Form(main).Handle(), VWM_SHOW_WINDOW_NOW);
    Window_Of(stubborn)->Close(CloseTiming::Posted);
  });
  EXPECT_THAT(printedByThen, ElementsAre("no"));
}

// With the clock timer stopped, no tick can help. One request has to keep the work going until the
// 100,000 pending packets are gone.
TEST_F(FormMessages, ABacklogOfPacketsIsWorkedOffWithoutWaitingForTheClock) {
  LiveProgram app(program);
  Kill_Timer(app.Form(main).Handle(), Ventana::kClockTimer);
  int pending = 100'000;
  // Each query takes one packet off and reports the rest, never less than 0. The counter itself
  // may pass below zero, so the wait tests for <= 0.
  const Replaced packets(Form_Hooks().pendingPackets, [&] { return std::max(--pending, 0); });
  app.Do(Post_Timer_Request);
  EXPECT_TRUE(app.WaitUntil([&] { return pending <= 0; }));
}

// Keeps only the time that a tip stays on screen and ignores everything else.
struct RecordingTip : ToolTip {
  void AddTool(WindowHandle, std::string_view) override {}
  void RemoveTool(WindowHandle) override {}
  void SetInitialDelay(std::chrono::milliseconds) override {}
  void SetAutoPopTime(std::chrono::milliseconds time) override { autoPop = time; }
  void Relay(const MouseInput&) override {}

  std::chrono::milliseconds autoPop{};
};

TEST_F(FormMessages, ATipStaysForItsWholeTime) {
  LiveProgram app(program);
  // Has to be in place before the first EnsureToolTip, since the casts below rely on the tip being
  // a RecordingTip.
  const Replaced make(Form_Hooks().makeToolTip,
                      [](Ventana&) { return std::make_unique<RecordingTip>(); });
  EXPECT_EQ(static_cast<RecordingTip*>(app.Form(main).EnsureToolTip(66))->autoPop, 66s);
  // Zero seconds does not mean no tip: it becomes one hour.
  EXPECT_EQ(static_cast<RecordingTip*>(app.Form(main).EnsureToolTip(0))->autoPop, 1h);
}

// The topic joins the form's name and its menu's name with a dot. Alt+F1 asks for the help
// generator and, as that is missing, shows a tip that says so.
TEST_F(FormMessages, HelpNamesItsTopicAndSaysWhenTheGeneratorIsMissing) {
  program.Header().helpFile = "mesa.html";
  main.WithMenu(program.Object("general", ObjectClass::Menu));
  LiveProgram app(program);
  EXPECT_EQ(Get_Help_Topic(app.Form(main).GetDefinition()), "principal.general");

  std::string tip;
  const Replaced showTip(Window_Hooks().showTip, [&](std::string_view text) { tip = text; });
  app.Press(VK_F1, kAlt);
  EXPECT_EQ(tip, "QZHLPGEN.DLL is not accessible");
}

}  // namespace
}  // namespace kiv::builder
