/*
 * Checks the toolkit's message queue, timers, idle ticks, delayed messages, window destruction,
 * fonts and key names. A recording window notes the messages and ticks that it gets, and most
 * tests queue work for it, run a loop until the expected notes are there and compare them. The
 * fixture starts the toolkit before each of its tests and stops it afterwards; the key test needs
 * no toolkit.
 */
#include "kiv/toolkit/toolkit.h"

#include <gmock/gmock.h>

#include <QFontMetrics>
#include <QPointer>
#include <QWidget>
#include <thread>

#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/logical_font.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/message_target.h"
#include "support/scratch.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr uint32_t kNote = 5000;

// QWidget comes first among the bases, so it is already constructed when MessageTarget receives
// the pointer to it.
class Recorder : public QWidget, public MessageTarget {
 public:
  explicit Recorder(QWidget* parent = nullptr) : QWidget(parent), MessageTarget(this) {}

  std::optional<int64_t> OnMessage(Message& message) override {
    if (message.number != kNote) return std::nullopt;
    // The note is stored before its action runs, so an action that runs a nested loop already
    // finds its own note counted.
    notes.push_back(message.wParam);
    if (auto* action = message.Payload<std::function<void()>>()) (*action)();
    return 1;
  }
  void OnTimer(int id) override {
    // Stored before the handler is called, which can then tell from the count which tick it is in.
    ticks.push_back(id);
    if (onTimer) onTimer();
  }

  // The action travels as the message's payload and runs inside OnMessage, not here.
  void Post(int64_t note, std::function<void()> action) {
    Post_Message(Handle(), {kNote, note, 0, std::move(action)});
  }

  std::vector<int64_t> notes;
  std::vector<int> ticks;
  std::function<void()> onTimer;
};

class Toolkit : public testing::Test {
  void SetUp() override {
    // Qt reads the platform when its application is created, so this has to come before the start.
    test::Set_Variable("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(Start_Toolkit());
  }
  void TearDown() override { Stop_Toolkit(); }
};

TEST_F(Toolkit, PostedMessagesKeepTheirOrderThroughNestedLoops) {
  Recorder window;
  // The nested loop inside note 1 has to deliver the other three, and the outer loop then finds
  // all four.
  window.Post(1, [&] { Run_Until([&] { return window.notes.size() == 4; }); });
  Post_Message(window.Handle(), kNote, 2);
  // Messages with this number are already waiting for the window, so 99 is dropped.
  Post_Message_Once(window.Handle(), kNote, 99);
  // The thread starts after notes 1 and 2 were queued, so its own can only come behind them.
  std::jthread other([&] {
    Post_Message(window.Handle(), kNote, 3);
    Post_Message(window.Handle(), kNote, 4);
  });
  Run_Until([&] { return window.notes.size() == 4; });
  EXPECT_THAT(window.notes, ElementsAre(1, 2, 3, 4));
}

TEST_F(Toolkit, ATimerGoesOnInsideAModalLoopOpenedByItsOwnHandler) {
  Recorder window;
  // The first tick stays inside the modal loop, so the second and third must arrive nested in its
  // handler. The third ends that loop.
  window.onTimer = [&] {
    if (window.ticks.size() == 1) Run_Modal(window.Handle());
    if (window.ticks.size() == 3) End_Modal(window.Handle());
  };
  Set_Timer(window.Handle(), 7, 1ms);
  Run_Until([&] { return window.ticks.size() >= 3; });
  EXPECT_EQ(Modal_Window(), WindowHandle::None);
}

TEST_F(Toolkit, OneIdleTickFollowsWorkAndNoneFollowsATick) {
  Recorder window;
  Set_Idle_Window(window.Handle());
  Post_Message(window.Handle(), kNote);
  Run_Until([&] { return !window.ticks.empty(); });
  // Leaves time for a second idle tick, which would show up in the list.
  Pump_For(30ms);
  EXPECT_THAT(window.ticks, ElementsAre(kIdleTimer));
}

TEST_F(Toolkit, ARestartedToolkitOwesNoIdleTickForWorkBeforeIt) {
  {
    Recorder earlier;
    Set_Idle_Window(earlier.Handle());
    Post_Message(earlier.Handle(), kNote);
    // Stops at the note, before waiting for the idle tick that this work would bring. The restart
    // must forget that tick.
    Run_Until([&] { return !earlier.notes.empty(); });
  }
  Stop_Toolkit();
  ASSERT_TRUE(Start_Toolkit());
  Recorder window;
  Set_Idle_Window(window.Handle());
  Pump_For(30ms);
  EXPECT_THAT(window.ticks, testing::IsEmpty());
}

TEST_F(Toolkit, TheFirstDelayedMessageOfAWindowWins) {
  Recorder window;
  // The second message is due sooner but is dropped, because one is already pending for the
  // window. Once that is delivered, 3 can be queued; the stop cancels it and makes room for 4.
  Delayed_Post_Message(window.Handle(), kNote, 1, 0, 5ms);
  Delayed_Post_Message(window.Handle(), kNote, 2, 0, 0ms);
  Run_Until([&] { return !window.notes.empty(); });
  Delayed_Post_Message(window.Handle(), kNote, 3, 0, 0ms);
  Delayed_Post_Stop();
  Delayed_Post_Message(window.Handle(), kNote, 4, 0, 1ms);
  Run_Until([&] { return window.notes.size() == 2; });
  EXPECT_THAT(window.notes, ElementsAre(1, 4));
}

TEST_F(Toolkit, ADestroyedWindowIsDeafAtOnceButOutlastsItsCallers) {
  Recorder parent;
  QPointer<Recorder> child;
  bool survivedNestedLoop = false;
  bool done = false;
  parent.Post(0, [&] {
    child = new Recorder(&parent);
    const WindowHandle inner = (new Recorder(child))->Handle();
    Post_Message(child->Handle(), kNote, 1);
    // Destroying the child also silences the window inside it, and the note already queued for the
    // child is not delivered.
    Destroy_Window(*child);
    EXPECT_FALSE(Is_Alive(inner));
    EXPECT_EQ(Send_Message(child->Handle(), kNote, 2), 0);
    Pump_For(5ms);
    // The object must still exist here, because its callers are still running; the pointer is
    // tested before the notes are read. It turns null only after the outer loop has gone on.
    survivedNestedLoop = child && child->notes.empty();
    done = true;
  });
  Run_Until([&] { return done; });
  EXPECT_TRUE(survivedNestedLoop);
  EXPECT_EQ(child, nullptr);
}

TEST_F(Toolkit, PumpingGivesUpOnAFloodAndOnQuitting) {
  Recorder window;
  for (int i = 0; i < 20; ++i) Post_Message(window.Handle(), kNote, i);
  // With 20 messages queued and a limit of 10, the pump gives up instead of lasting its hour.
  EXPECT_FALSE(Pump_For(1h, {}, 10));
  window.Post(0, Quit_Loops);
  EXPECT_FALSE(Pump_For(1h));
}

TEST_F(Toolkit, FontHeightsAreEmsOrLineHeights) {
  // A negative height is the em size in pixels, a positive one the height of the line, which may
  // be off by a pixel.
  EXPECT_EQ(Make_Font({.height = -20, .face = "Arial"}).pixelSize(), 20);
  EXPECT_NEAR(QFontMetrics(Make_Font({.height = 30, .face = "Nadie"})).height(), 30, 1);
  const QFontMetrics fixed(Make_Font({.height = -13, .face = "Courier"}));
  EXPECT_EQ(fixed.horizontalAdvance('i'), fixed.horizontalAdvance('W'));
}

TEST(KeyMap, NamesTheKeyNotTheSymbolThatItTypes) {
  const struct {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    const char* text;
    uint16_t key;
    char character;
  } kCases[] = {
      {Qt::Key_Slash, Qt::ShiftModifier, 16, "/", '7', '/'},  // a Spanish keyboard
      {Qt::Key_At, Qt::GroupSwitchModifier, 11, "@", '2', '@'},
      {Qt::Key_Comma, Qt::KeypadModifier, 91, ",", VK_DECIMAL, ','},
      {Qt::Key_Home, Qt::KeypadModifier, 79, "", VK_HOME, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, 104, "\r", VK_RETURN, '\r'},
      {Qt::Key_Delete, {}, 119, "\x7F", VK_DELETE, 0},
      {Qt::Key_Ntilde, {}, 47, "ñ", VK_NONE, '\xF1'},
      {0x416, {}, 47, "ж", VK_NONE, 0},
  };
  for (const auto& entry : kCases) {
    // The scan code decides where the symbol would mislead: Shift and the key with code 16 type a
    // slash, but the key is 7. Characters are single bytes, so ñ becomes F1 and the Cyrillic
    // letter, which has none, gives 0.
    const KeyStroke stroke = Key_Stroke_Of(QKeyEvent(QEvent::KeyPress, entry.qtKey, entry.modifiers,
                                                     entry.scanCode, 0, 0, entry.text));
    EXPECT_EQ(stroke.key, entry.key) << entry.text;
    EXPECT_EQ(stroke.character, entry.character) << entry.text;
    // The @ typed with the group switch must not pass for Control or Alt.
    EXPECT_FALSE(stroke.modifiers.control || stroke.modifiers.alt);
  }
}

}  // namespace
}  // namespace kiv
