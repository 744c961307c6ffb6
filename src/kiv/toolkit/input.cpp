// The road of keys and clicks. One filter sees each input event as it reaches a top-level surface,
// before Qt's shortcuts and widgets do, and only once.
#include <QApplication>
#include <QMenuBar>
#include <QWindow>

#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/internal.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/keyboard.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/message_target.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/toolkit.h"

namespace kiv {
namespace {

// How the key data of a key message marks its source.
constexpr uint16_t kDeviceKeyMark = 777;
constexpr int64_t kPassThroughBit = 0x2000000;

// A window of its own, so that posted strokes outlive the window that had the focus.
class KeyRelay : public QWidget, public MessageTarget {
 public:
  KeyRelay() : MessageTarget(this) {}

  std::optional<int64_t> OnMessage(Message& message) override {
    if (const KeyStroke* stroke = message.Payload<KeyStroke>()) {
      // The target is chosen when the message is dispatched, not when it was posted, so a stroke
      // follows a focus that moved in between.
      Press_Key(Is_Alive(Focus_Window()) ? Focus_Window() : Active_Window(), *stroke);
    }
    return 0;
  }
};

// Returning true from eventFilter ends the event's journey; returning false lets Qt deliver it as
// usual.
class InputFilter : public QObject {
 public:
  WindowHandle RelayHandle() const { return relay_.Handle(); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  void ReconcileActivationSoon();

  KeyRelay relay_;
  bool reconcilePending_ = false;
};

struct InputState {
  std::unique_ptr<InputFilter> filter;
  // Set only while a stroke is being handled. Held_Modifiers prefers it to the real keyboard, so a
  // simulated Shift+Tab is seen with Shift down.
  std::optional<Modifiers> strokeModifiers;
  KeyCapture::Handler capture;
};

InputState& State() { return Immortal<InputState>(); }

class StrokeScope {
 public:
  explicit StrokeScope(const KeyStroke& stroke)
      : outer_(std::exchange(State().strokeModifiers, stroke.modifiers)) {}
  // Puts back the outer stroke's modifiers and does not just clear them, because handling one
  // stroke can press another.
  ~StrokeScope() { State().strokeModifiers = outer_; }

 private:
  std::optional<Modifiers> outer_;
};

// A loop nested in a stroke's handler must not go on seeing that stroke's modifiers.
void Note_User_Input() {
  Note_Activity();
  State().strokeModifiers.reset();
}

bool Is_Captured(const KeyStroke& stroke) {
  // Called through a copy, since the handler may end its own KeyCapture and so replace the stored
  // function while it runs.
  const KeyCapture::Handler capture = State().capture;
  return capture && capture(stroke);
}

// True when nothing is left for the widget's keyPressEvent.
bool Route_Key(MessageTarget& focus, KeyStroke& stroke) {
  // Counts as handled: a window blocked by a modal one swallows its keys.
  if (focus.TopLevelTarget().IsBlocked()) return true;
  // The focus window is asked first, then its parents outward. Any of them may destroy the focus
  // window, which also ends the route.
  for (MessageTarget* target = &focus; target; target = target->ParentTarget()) {
    if (target->PreTranslateKey(stroke, focus) || !focus.IsAlive()) return true;
  }
  // With Alt held, the dialog gets the stroke even if the focus window wants such keys; otherwise
  // only when it does not want it.
  const bool forDialog = stroke.modifiers.alt || !focus.WantsKey(stroke);
  if (forDialog && focus.TopLevelTarget().OnDialogKey(stroke, focus)) return true;
  // The first test covers a window destroyed by OnDialogKey, the last one a window destroyed by
  // its own OnKey.
  return !focus.IsAlive() || focus.OnKey(stroke) || !focus.IsAlive();
}

QWidget& Key_Widget_Of(const MessageTarget& target) {
  QWidget* focused = target.Widget().window()->focusWidget();
  // A target can contain inner Qt widgets. The one with the focus gets the key if it belongs to
  // this target and not to a child target.
  return Target_Of(focused) == &target ? *focused : target.Widget();
}

void Send_Press_And_Release(QWidget& widget, const KeyStroke& stroke) {
  // Handling the press may delete the widget, and the release must then not be sent.
  const QPointer<QWidget> guard(&widget);
  QCoreApplication::sendEvent(&widget, Make_Key_Event(QEvent::KeyPress, stroke).get());
  if (guard) QCoreApplication::sendEvent(guard, Make_Key_Event(QEvent::KeyRelease, stroke).get());
}

// An open menu or list works the keyboard by itself.
QWidget* Widget_Holding_Keyboard() {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  return qobject_cast<QMenuBar*>(QApplication::focusWidget());
}

MessageTarget* Target_Of_Surface(QObject& receiver) {
  if (!receiver.isWindowType()) return nullptr;
  const auto& surface = static_cast<QWindow&>(receiver);
  // A surface without a platform handle is skipped first, because winId() would create the native
  // window.
  return surface.handle() ? Target_Of(QWidget::find(surface.winId())) : nullptr;
}

bool Filter_Key(MessageTarget& window, QKeyEvent& event) {
  // Must come before the StrokeScope below, which would otherwise save an outer stroke's modifiers
  // and bring them back afterwards.
  Note_User_Input();
  if (Widget_Holding_Keyboard()) return false;
  KeyStroke stroke = Key_Stroke_Of(event);
  const StrokeScope scope(stroke);
  if (Is_Captured(stroke)) return true;
  // Keys reach this surface, so it is in front even if its activation has not been recorded yet.
  if (!Is_Alive(Active_Window())) Set_Active_Window(window.Handle());
  MessageTarget* focus = Find_Target(Focus_Window());
  if (focus == nullptr) focus = Find_Target(Active_Window());
  if (focus == nullptr || Route_Key(*focus, stroke)) return true;
  QWidget& widget = Key_Widget_Of(*focus);
  // Qt would deliver to this very widget, so the event can simply go on. Otherwise our record and
  // Qt's focus differ, and the event is sent by hand and kept from Qt.
  if (&widget == QApplication::focusWidget()) return false;
  QCoreApplication::sendEvent(&widget, &event);
  return true;
}

bool Filter_Mouse(MessageTarget& window, QMouseEvent& event) {
  if (QApplication::activePopupWidget()) return false;
  const bool isPress = event.type() == QEvent::MouseButtonPress;
  // Mere movement is no input in this sense; it neither earns a tick nor ends a stroke's
  // modifiers.
  if (event.type() != QEvent::MouseMove) Note_User_Input();
  if (window.IsBlocked()) {
    // Only the press brings the modal window forward, while releases and moves on a blocked window
    // are just swallowed.
    if (isPress) Set_Active_Window(Modal_Window());
    return true;
  }
  const bool activates = !window.Widget().windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
                         window.Widget().windowType() != Qt::ToolTip;
  // Activation comes before the click is delivered, so its handlers already see this window as
  // active. They may also destroy it, hence the IsAlive test at the end.
  if (isPress && activates && Active_Window() != window.Handle()) {
    Set_Active_Window(window.Handle());
  }
  const MouseInput input{Mouse_Message_Of(event), From_QPoint(event.position().toPoint()),
                         From_Qt_Modifiers(event.modifiers())};
  // Message 0 stands for a button without a number of its own; it skips the pre-translation and
  // goes to Qt.
  return !window.IsAlive() || (input.message != 0 && window.PreTranslateMouse(input));
}

// Key tables come before Qt's shortcuts. Alt alone is left for the menu bar.
bool Suppress_Shortcuts(QObject& receiver, QKeyEvent& event) {
  if (event.key() == Qt::Key_Alt || Widget_Holding_Keyboard()) return false;
  const bool isOurs = receiver.isWidgetType()
                          ? Target_Of(static_cast<QWidget*>(&receiver)) != nullptr
                          : Target_Of_Surface(receiver) != nullptr;
  // Accepting a ShortcutOverride tells Qt to send the key as an ordinary KeyPress, which then
  // passes through Filter_Key.
  if (isOurs) event.accept();
  return isOurs;
}

bool Is_User_Focus_Change(const QFocusEvent& event) {
  const Qt::FocusReason reason = event.reason();
  return reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
         reason != Qt::ActiveWindowFocusReason;
}

bool InputFilter::eventFilter(QObject* receiver, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      return Suppress_Shortcuts(*receiver, static_cast<QKeyEvent&>(*event));
    case QEvent::KeyPress: {
      MessageTarget* window = Target_Of_Surface(*receiver);
      return window && Filter_Key(*window, static_cast<QKeyEvent&>(*event));
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      MessageTarget* window = Target_Of_Surface(*receiver);
      return window && Filter_Mouse(*window, static_cast<QMouseEvent&>(*event));
    }
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close: {
      const MessageTarget* window = Target_Of_Surface(*receiver);
      // Only events from the window system are refused here, so the program itself can still close
      // a blocked window.
      if (window == nullptr || !window->IsBlocked() || !event->spontaneous()) return false;
      event->ignore();
      return true;
    }
    case QEvent::FocusIn:
      // Only widgets matter here, since Qt sends focus events to the window surface as well.
      if (receiver->isWidgetType() && Is_User_Focus_Change(static_cast<QFocusEvent&>(*event))) {
        Reconcile_Focus(static_cast<QWidget&>(*receiver));
      }
      return false;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: ReconcileActivationSoon(); return false;
    default: return false;
  }
}

// Not from inside Qt's own change of activation, which a procedure could turn upside down.
void InputFilter::ReconcileActivationSoon() {
  // Several activation events in a row lead to a single queued check. The flag is cleared before
  // the check runs, so that events caused by it queue another.
  if (std::exchange(reconcilePending_, true)) return;
  auto reconcile = [this] {
    reconcilePending_ = false;
    Reconcile_Activation();
  };
  QMetaObject::invokeMethod(this, reconcile, Qt::QueuedConnection);
}

}  // namespace

void Install_Input_Filter() {
  State().filter = std::make_unique<InputFilter>();
  qApp->installEventFilter(State().filter.get());
}

void Remove_Input_Filter() { State().filter.reset(); }

Modifiers Held_Modifiers() {
  if (State().strokeModifiers) return *State().strokeModifiers;
  // Without a running toolkit there is no keyboard state to ask for, and no modifier counts as
  // held.
  return Toolkit_Is_Running() ? From_Qt_Modifiers(QApplication::keyboardModifiers()) : Modifiers{};
}

void Deliver_Key(MessageTarget& target, const KeyStroke& stroke) {
  const StrokeScope scope(stroke);
  // OnKey may destroy the target, so it is tested again before its widget is used. Unlike
  // Press_Key, this asks neither captures nor parents nor the dialog.
  if (!target.OnKey(stroke) && target.IsAlive())
    Send_Press_And_Release(Key_Widget_Of(target), stroke);
}

void Press_Key(WindowHandle window, KeyStroke stroke) {
  MessageTarget* target = Find_Target(window);
  const StrokeScope scope(stroke);
  // The capture runs first and may destroy the window, so the test for life has to follow it. It
  // also guards the use of target below, which was looked up earlier.
  if (Is_Captured(stroke) || !Is_Alive(window)) return;
  if (QWidget* holder = Widget_Holding_Keyboard()) {
    Send_Press_And_Release(*holder, stroke);
  } else if (!Route_Key(*target, stroke)) {
    Send_Press_And_Release(Key_Widget_Of(*target), stroke);
  }
}

void Post_Key(const KeyStroke& stroke) {
  // Without the filter there is no relay to receive the stroke, and it is dropped.
  if (State().filter) Post_Message(State().filter->RelayHandle(), {.payload = stroke});
}

KeyStroke Key_Stroke_Of(Message& message) {
  // A message made from a stroke carries it whole. Otherwise the stroke is pieced together from
  // the numbers in wParam and lParam.
  if (const KeyStroke* stroke = message.Payload<KeyStroke>()) return *stroke;
  KeyStroke stroke{.key = Low_Word(message.wParam),
                   .modifiers = Held_Modifiers(),
                   .source = KeySource::Statement};
  if (message.number == WM_SYSKEYDOWN) stroke.modifiers.alt = true;
  if (Low_Word(message.lParam) == kDeviceKeyMark) stroke.source = KeySource::Device;
  // Tested last, so it wins over the device mark when both are present.
  if (message.lParam & kPassThroughBit) stroke.source = KeySource::PassThrough;
  return stroke;
}

// Captures form a stack through outer_: the newest handler is the only one asked, and the one
// before returns when it ends. They must therefore end in the reverse order of their making.
KeyCapture::KeyCapture(Handler handler)
    : outer_(std::exchange(State().capture, std::move(handler))) {}

KeyCapture::~KeyCapture() { State().capture = std::move(outer_); }

}  // namespace kiv
