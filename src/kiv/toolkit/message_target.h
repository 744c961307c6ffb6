// What makes a widget a window of the run-time: a handle, messages, timers, keys and the focus.
//
//   class Clock : public QWidget, public MessageTarget {
//     Clock(QWidget* parent, int id) : QWidget(parent), MessageTarget(this, id) {}
//
// A child belongs to its Qt parent. Never delete one: Destroy_Window is safe inside any handler.
// Everything here is for the GUI thread.
#pragma once

#include <optional>
#include <vector>

#include "kiv/toolkit/key_stroke.h"
#include "kiv/toolkit/message.h"

class QWidget;

namespace kiv {

class MessageTarget {
 public:
  static constexpr int kNoControlId = -1;

  explicit MessageTarget(QWidget* widget, int controlId = kNoControlId);
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  // The handle keeps its value after the window is destroyed.
  WindowHandle Handle() const { return handle_; }
  bool IsAlive() const { return alive_; }
  QWidget& Widget() const { return *widget_; }
  int ControlId() const { return controlId_; }

  // Null for a top-level window, whoever owns it.
  MessageTarget* ParentTarget() const;
  MessageTarget& TopLevelTarget();
  // The live windows directly inside this one, in the order of their creation.
  std::vector<MessageTarget*> ChildTargets() const;
  MessageTarget* PreviousSibling() const;

  // A tab stop also takes the focus when clicked.
  void SetTabStop(bool tabStop);
  bool IsTabStop() const { return tabStop_; }
  // The arrow keys move within a group, which runs up to the next sibling that starts one.
  void SetGroupStart(bool groupStart) { groupStart_ = groupStart; }
  bool IsGroupStart() const { return groupStart_; }

  // A blocked top-level window looks the same but takes no input: a modal window is open.
  void SetBlocked(bool blocked) { blocked_ = blocked; }
  bool IsBlocked() const { return blocked_; }

  // No answer asks for the default: close, focus, timer, key and mouse numbers become the matching
  // call or Qt event, VWM_GET_WINDOW_RECT is filled in, and the rest answer 0.
  virtual std::optional<int64_t> OnMessage(Message&) { return std::nullopt; }
  virtual void OnTimer(int /*id*/) {}

  // A key press takes these steps until one answers true:
  // PreTranslateKey of the focus window, then of each window around it;
  // OnDialogKey of the top-level window, unless Alt is up and the focus window WantsKey;
  // OnKey of the focus window; and last its widget's keyPressEvent.
  virtual bool PreTranslateKey(KeyStroke&, MessageTarget& /*focus*/) { return false; }
  virtual bool WantsKey(const KeyStroke&) { return false; }
  virtual bool OnDialogKey(const KeyStroke&, MessageTarget& /*focus*/) { return false; }
  virtual bool OnKey(const KeyStroke&) { return false; }

  // A top-level window sees every move and click inside it first. True swallows it.
  virtual bool PreTranslateMouse(const MouseInput&) { return false; }

  // The upper-case letter that reaches this window with Alt, or 0.
  virtual char Mnemonic() const { return 0; }
  // By default the focus goes here, or to the next tab stop when this is none.
  virtual void OnMnemonic();

  // Called at once by Set_Focus and Set_Active_Window; use these instead of Qt's focus events.
  // The other window is None when it belongs to another program.
  virtual void OnFocusGained(WindowHandle /*previous*/) {}
  virtual void OnFocusLost(WindowHandle /*next*/) {}
  virtual void OnActivate(bool /*active*/, WindowHandle /*other*/) {}

 private:
  friend void Kill_Window(MessageTarget& target);
  void Unregister();

  QWidget* widget_;
  WindowHandle handle_;
  int controlId_;
  bool alive_ = true;
  bool tabStop_ = false;
  bool groupStart_ = false;
  bool blocked_ = false;
};

// Null for a dead handle.
MessageTarget* Find_Target(WindowHandle window);
// Null also when the window is of another class.
template <typename T>
T* Find_Window(WindowHandle window) {
  return dynamic_cast<T*>(Find_Target(window));
}

// The nearest live window at or around the widget, within its top-level window.
MessageTarget* Target_Of(const QWidget* widget);

// Whether `inner` is `outer` or lies inside it.
bool Is_Within(WindowHandle inner, WindowHandle outer);

// Hides the window and kills its handle, timers and queued messages, and those of every window
// inside it. The memory stays, for its owner to Retire.
void Kill_Window(MessageTarget& target);

// Kill_Window, and the widget is deleted once no caller can still be using it. Does nothing to a
// window that died with its parent.
void Destroy_Window(MessageTarget& target);

}  // namespace kiv
