/*
 * Drives a program from a test, both on one thread. The program runs within a Coroutine; Do hands
 * it an action, and when IdleWatcher finds the event loop quiet again, TakeNextAction yields to
 * the test. Input becomes one or more such turns that feed events to Qt, while the looking methods
 * read the forms and the log without giving a turn. The watcher, the mouse clock and the trace
 * belong to the whole process, so live programs must come one after another.
 */
#include "support/forms/live_program.h"

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QApplication>
#include <QWindow>
#include <mutex>
#include <thread>

#include "kiv/forms/window_list.h"
#include "kiv/subsystems.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/lifecycle.h"
#include "support/forms/coroutine.h"

namespace kiv::test {
namespace {

// Enough passes of the event loop for an activation or a resize to have its consequences.
constexpr int kQuietPasses = 5;

// Mouse events carry a time, from which Qt tells a double click from two clicks.
constexpr int kMillisBetweenClicks = 2000;
// Never goes back, also from one program to the next, so a new program's first click cannot pair
// with an old one.
int mouseTime = 0;

// Its timer ticks come only when no message is queued, and come in nested loops too.
class IdleWatcher : public QWidget, public MessageTarget {
 public:
  explicit IdleWatcher(std::function<void()> onIdle)
      : MessageTarget(this), onIdle_(std::move(onIdle)) {}

  void Watch() {
    passes_ = 0;
    Post_Timer_Tick(Handle(), 0);
  }

  void OnTimer(int) override {
    // Start-up pauses once, before the program has done anything.
    const bool starting = Runtime_State() != RuntimeState::Started && Window_Count() == 0 &&
                          Modal_Window() == WindowHandle::None;
    // Start-up ticks are not counted. After that four ticks post another and the fifth reports
    // idleness. It posts none itself, so the watch rests until Watch is called again.
    if (starting || ++passes_ < kQuietPasses) return Post_Timer_Tick(Handle(), 0);
    onIdle_();
  }

 private:
  std::function<void()> onIdle_;
  int passes_ = 0;
};

// It is a widget, so it must go before Qt does.
std::unique_ptr<IdleWatcher> watcher;

// The hook captures nothing: it frees whichever watcher is current when a program shuts down, so
// one registration can serve later programs.
void Install_Once() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    Install_Subsystems();
    On_Shutdown(ShutdownStep::AfterProgramFreed, [] { watcher.reset(); });
  });
}

// The order decides who gets the keys: a popup comes before a modal dialog, and that before the
// active form. Widgets without a native window are passed over; if none has one, the key is
// dropped.
QWindow* Window_For_Keys() {
  const MessageTarget* active = Find_Target(Active_Window());
  for (const QWidget* widget :
       {QApplication::activePopupWidget(), QApplication::activeModalWidget(),
        active ? &active->Widget() : nullptr, QApplication::activeWindow()}) {
    if (widget && widget->windowHandle()) return widget->windowHandle();
  }
  return nullptr;
}

void Send_Key(QEvent::Type type, const KeyStroke& stroke) {
  QWindow* window = Window_For_Keys();
  if (window == nullptr) return;
  const auto event = Make_Key_Event(type, stroke);
  // Enters at the level of the window system, so Qt itself finds the shortcut or the widget with
  // the focus.
  qt_handleKeyEvent(window, type, event->key(), event->modifiers(), event->text(), stroke.repeated);
}

QPoint Screen_Point(const QWidget& widget, std::optional<Point> at) {
  return widget.mapToGlobal(at ? To_QPoint(*at) : widget.rect().center());
}

constexpr std::string_view kEveryDetail = "IDMPWRTFXN";

}  // namespace

// Passes actions to the program and their exceptions back. Give stores an action and resumes;
// TakeNextAction wakes from its Yield, runs it and returns to the event loop, and Give returns at
// the next quiet moment or the program's end.
class LiveProgram::Turns {
 public:
  explicit Turns(std::vector<std::string> words)
      : program_([this, words = std::move(words)] { RunProgram(words); }) {}

  bool HasEnded() const { return program_.HasEnded(); }

  void Give(std::function<void()> action) {
    if (program_.IsRunning()) throw std::logic_error("an action cannot give the program a turn");
    action_ = std::move(action);
    program_.Resume();
    // Cleared as it is thrown, so the next turn does not throw it again. If an action sat in a
    // modal loop, its failure comes out of the later turn in which it ended.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void RunProgram(const std::vector<std::string>& words) {
    watcher = std::make_unique<IdleWatcher>([this] { TakeNextAction(); });
    watcher->Watch();
    Run_Application(words);
  }

  void TakeNextAction() {
    program_.Yield();
    // Must come before the action. If that opens a nested loop, only these ticks bring the turn
    // back to the test.
    watcher->Watch();
    try {
      // Moved out before it runs, because a Give during its modal loop overwrites action_ while
      // this function is still running.
      if (const auto action = std::exchange(action_, nullptr)) action();
    } catch (...) {
      // An exception must not leave the coroutine's stack, so it waits here for Give.
      failure_ = std::current_exception();
    }
  }

  Coroutine program_;
  std::function<void()> action_;
  std::exception_ptr failure_;
};

LiveProgram::LiveProgram(const builder::ProgramBuilder& program, const LiveOptions& options) {
  Start(ownInstallation_.emplace(), program, options);
}

LiveProgram::LiveProgram(const Installation& installation, const builder::ProgramBuilder& program,
                         const LiveOptions& options) {
  Start(installation, program, options);
}

// The program must have ended before turns_ is destroyed, since its stack is unmapped then.
LiveProgram::~LiveProgram() {
  Finish();
  // The next program in this process starts in the language of a new process.
  Set_Language(Language::English);
}

void LiveProgram::Start(const Installation& installation, const builder::ProgramBuilder& program,
                        const LiveOptions& options) {
  // Numbers the logs, so programs that share an installation write live1.log, live2.log and so on,
  // and do not read each other's lines.
  static int runs = 0;
  program.WriteTo(installation.Directory());
  log_ = installation / fmt::format("live{}.log", ++runs);
  Set_Variable("DDIR", installation.Directory().string());
  Set_Variable("QZLOGFILE", log_.string());
  // Qt reads this when its application object is made, so it has to be set before the toolkit
  // starts.
  Set_Variable("QT_QPA_PLATFORM", "offscreen");

  std::vector<std::string> words = options.arguments;
  words.insert(words.begin(), program.Name());
  if (!options.trace.empty())
    words.insert(words.end(), {"QZLOG=1", "QZ_LOG_DETAIL=" + options.trace});

  Install_Once();
  // A program that ran before in this process may have left the trace on, or some letters off.
  Log_Switch(false);
  Set_Log_Detail(kEveryDetail);
  if (!Start_Toolkit()) throw std::runtime_error("the toolkit did not start");
  if (options.beforeStart) options.beforeStart();
  turns_ = std::make_unique<Turns>(std::move(words));
  // The empty action lets start-up run until it is quiet, so the constructor returns with the
  // program waiting.
  turns_->Give({});
}

// Once the program has ended, the action is silently not run.
void LiveProgram::Do(std::function<void()> action) { turns_->Give(std::move(action)); }

// The condition is tested again after each turn and before the other checks, so one that the last
// turn fulfilled still counts.
bool LiveProgram::WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (HasEnded() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Settle();
  }
  return true;
}

bool LiveProgram::WaitForPrinted(std::string_view line) {
  // Compares whole lines of the entire log, including those that TakePrinted has already given.
  return WaitUntil([&] { return std::ranges::count(Printed(), line) != 0; });
}

bool LiveProgram::HasEnded() const { return turns_->HasEnded(); }

void LiveProgram::Finish() {
  // One round closes at most one popup and one dialog, so nested loops may take several. A program
  // that has ended gets none, so a second call does nothing.
  while (!HasEnded()) {
    Do([] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
      Request_Finish();
      Quit_Loops();
    });
  }
}

void LiveProgram::Press(uint16_t key, Modifiers modifiers) {
  Press(Stroke_For_Key(key, modifiers));
}

void LiveProgram::Press(const KeyStroke& stroke) {
  // Two turns: what the press opens has settled before the release, which goes to the window that
  // has the keys by then.
  Do([stroke] { Send_Key(QEvent::KeyPress, stroke); });
  // The modifiers go up with the key.
  Do([key = stroke.key] { Send_Key(QEvent::KeyRelease, {.key = key}); });
}

void LiveProgram::Type(std::string_view utf8) {
  for (char character : From_Utf8(utf8)) Press(Stroke_For_Character(character));
}

void LiveProgram::SendMouse(QEvent::Type type, QWindow* window, QPoint global,
                            Qt::MouseButton button, Modifiers modifiers) {
  // Qt wants the buttons as they are after the event: the left one is held in its press and no
  // longer in its release. This is kept up even when the window is gone, so later events do not
  // show a stuck button.
  if (type != QEvent::MouseMove) heldButtons_.setFlag(button, type == QEvent::MouseButtonPress);
  if (window == nullptr) return;
  Do([=, held = heldButtons_] {
    qt_handleMouseEvent(window, window->mapFromGlobal(global), global, held, button, type,
                        To_Qt_Modifiers(modifiers), ++mouseTime);
  });
}

// The window and the screen point are taken first, as the widget may be gone after any of the
// turns. If the window goes too, the QPointer turns null and the remaining events are dropped.
void LiveProgram::Click(QWidget& widget, std::optional<Point> at, Qt::MouseButton button,
                        Modifiers modifiers) {
  const QPointer<QWindow> window = widget.window()->windowHandle();
  const QPoint point = Screen_Point(widget, at);
  mouseTime += kMillisBetweenClicks;
  MoveMouse(widget, at);
  SendMouse(QEvent::MouseButtonPress, window, point, button, modifiers);
  SendMouse(QEvent::MouseButtonRelease, window, point, button, modifiers);
}

void LiveProgram::DoubleClick(QWidget& widget, std::optional<Point> at, Qt::MouseButton button) {
  const QPointer<QWindow> window = widget.window()->windowHandle();
  const QPoint point = Screen_Point(widget, at);
  // Click sets the clock ahead only before its own press. From 0, the move comes at 2001, the
  // press at 2002, the release at 2003 and the second press at 2004, near enough for a double
  // click.
  Click(widget, at, button);
  SendMouse(QEvent::MouseButtonPress, window, point, button);
  SendMouse(QEvent::MouseButtonRelease, window, point, button);
}

void LiveProgram::MoveMouse(QWidget& widget, std::optional<Point> at) {
  const QPointer<QWindow> window = widget.window()->windowHandle();
  const QPoint point = Screen_Point(widget, at);
  // The cursor moves first, so code that asks for its position during the move event gets the new
  // one.
  Do([point] { QCursor::setPos(point); });
  SendMouse(QEvent::MouseMove, window, point, Qt::NoButton);
}

void LiveProgram::Drag(QWidget& widget, Point from, Point to) {
  const QPointer<QWindow> window = widget.window()->windowHandle();
  const QPoint start = Screen_Point(widget, from);
  const QPoint end = Screen_Point(widget, to);
  mouseTime += kMillisBetweenClicks;
  MoveMouse(widget, from);
  SendMouse(QEvent::MouseButtonPress, window, start, Qt::LeftButton);
  // Two moves with the button held, halfway and at the end: from (10,10) to (30,20) the first is
  // at (20,15).
  for (const QPoint point : {(start + end) / 2, end}) {
    SendMouse(QEvent::MouseMove, window, point, Qt::NoButton);
  }
  SendMouse(QEvent::MouseButtonRelease, window, end, Qt::LeftButton);
}

void LiveProgram::Close(const builder::ObjectHandle& form) {
  Ventana& window = Form(form);
  // A blocked form is left alone, without an error. One that is not open throws in Form.
  if (!window.IsBlocked()) Do([&window] { window.close(); });
}

bool LiveProgram::IsOpen(const builder::ObjectHandle& form) const {
  const WindowObjectPtr window = Find_Window_Object(form.Id());
  return window && window->Form() && window->Form()->HasWindow();
}

Ventana& LiveProgram::Form(const builder::ObjectHandle& form) const {
  if (!IsOpen(form)) throw std::runtime_error("not open: " + form.Def().name + "\n" + Log());
  return *Find_Window_Object(form.Id())->Form();
}

// Searches by the definition's id, and the first match in the window list wins.
CVentanaControl& LiveProgram::Control(const builder::ObjectHandle& object) const {
  for (const WindowObjectPtr& window : Window_List()) {
    if (window->Form() == nullptr) continue;
    for (const auto& control : window->Form()->Controls()) {
      if (control->GetDefinition().id == object.Id()) return *control;
    }
  }
  throw std::runtime_error("no open form has that control\n" + Log());
}

QWidget& LiveProgram::Widget(const builder::ObjectHandle& object) const {
  const MessageTarget* window = Control(object).GetWnd();
  if (window == nullptr) throw std::runtime_error("the control has no window");
  return window->Widget();
}

// Reads the whole file afresh each time, so TakePrinted can tell old lines from new by their count
// alone.
std::string LiveProgram::Log() const {
  Log_Close();
  return To_Utf8(Read_File(log_));
}

std::vector<std::string> LiveProgram::Printed() const { return Printed_Lines(Log()); }

std::vector<std::string> LiveProgram::TakePrinted() {
  std::vector<std::string> lines = Printed();
  const size_t taken = std::exchange(linesTaken_, lines.size());
  // With 3 lines taken before and 5 now, the first 3 go and 2 are returned. The minimum keeps the
  // erase in range if the log has become shorter.
  lines.erase(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(std::min(taken, lines.size())));
  return lines;
}

std::vector<std::string> LiveProgram::LoggedErrors() const { return Logged_Errors(Log()); }

QImage LiveProgram::Screenshot(QWidget& widget, std::string_view name) {
  // Renders the widget itself, so it needs no visible screen and gives the program no turn.
  QImage image = widget.grab().toImage();
  const QString folder = qEnvironmentVariable("KIV_SCREENSHOTS");
  if (!name.empty() && !folder.isEmpty()) image.save(folder + "/" + To_QString(name) + ".png");
  return image;
}

}  // namespace kiv::test
