/*
 * Two process-wide tables lead from a handle and from a widget to its live target. A constructor
 * enters its target in both; Unregister takes it out again and has the message queue and the focus
 * code forget the handle. Lookups by widget climb the Qt parents as far as the enclosing top-level
 * window, and handles, which only count upwards, double as the order of creation.
 */
#include "kiv/toolkit/message_target.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <unordered_map>

#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/internal.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/tab_order.h"

namespace kiv {
namespace {

// The pointers are borrowed, not owned: an entry lasts from a target's constructor to its
// Unregister.
struct WindowTable {
  std::unordered_map<WindowHandle, MessageTarget*> byHandle;
  std::unordered_map<const QObject*, MessageTarget*> byWidget;
  uint32_t lastHandle = 0;
};

WindowTable& Windows() { return Immortal<WindowTable>(); }

// No climbing here: a plain widget inside a target gives null, where Target_Of would find the
// target around it.
MessageTarget* Target_Exactly(const QObject* object) {
  const auto found = Windows().byWidget.find(object);
  return found == Windows().byWidget.end() ? nullptr : found->second;
}

// The widget's Qt parent may get to it first.
struct RetiredWidget {
  explicit RetiredWidget(QWidget* retired) : widget(retired) {}
  // The QPointer turns null when Qt deletes the widget first, and deleting null does nothing.
  ~RetiredWidget() { delete widget.data(); }
  QPointer<QWidget> widget;
};

}  // namespace

MessageTarget::MessageTarget(QWidget* widget, int controlId)
    : widget_(widget), handle_(WindowHandle{++Windows().lastHandle}), controlId_(controlId) {
  Windows().byHandle.emplace(handle_, this);
  Windows().byWidget.emplace(widget_, this);
}

MessageTarget::~MessageTarget() { Unregister(); }

// Runs from Kill_Window and again from the destructor, so alive_ lets only the first call through.
void MessageTarget::Unregister() {
  if (!alive_) return;
  alive_ = false;
  Windows().byHandle.erase(handle_);
  Windows().byWidget.erase(widget_);
  Drop_Messages_And_Timers(handle_);
  Forget_Focus_Of(handle_);
}

// Plain widgets in between are skipped, but a dialog stops at itself even when Qt gives it a
// parent.
MessageTarget* MessageTarget::ParentTarget() const {
  return widget_->isWindow() ? nullptr : Target_Of(widget_->parentWidget());
}

MessageTarget& MessageTarget::TopLevelTarget() {
  MessageTarget* parent = ParentTarget();
  return parent ? parent->TopLevelTarget() : *this;
}

std::vector<MessageTarget*> MessageTarget::ChildTargets() const {
  std::vector<MessageTarget*> children;
  for (const QObject* child : widget_->children()) {
    MessageTarget* target = Target_Exactly(child);
    if (target && !target->Widget().isWindow()) children.push_back(target);
  }
  // Qt keeps its children in stacking order.
  std::ranges::sort(children, {}, &MessageTarget::Handle);
  return children;
}

// With siblings 4, 7 and 9, the window 9 gets 7, and 4 gets null.
MessageTarget* MessageTarget::PreviousSibling() const {
  const MessageTarget* parent = ParentTarget();
  if (parent == nullptr) return nullptr;
  MessageTarget* previous = nullptr;
  for (MessageTarget* sibling : parent->ChildTargets()) {
    if (sibling->Handle() < handle_) previous = sibling;
  }
  return previous;
}

void MessageTarget::SetTabStop(bool tabStop) {
  tabStop_ = tabStop;
  if (tabStop) widget_->setFocusPolicy(Qt::StrongFocus);
}

// A label without a tab stop hands its letter on to the field created after it.
void MessageTarget::OnMnemonic() {
  const MessageTarget* next = tabStop_ ? this : Next_Tab_Stop(TopLevelTarget(), this);
  if (next) Set_Focus(next->Handle());
}

bool Is_Alive(WindowHandle window) { return Windows().byHandle.contains(window); }

WindowHandle Newest_Handle() { return WindowHandle{Windows().lastHandle}; }

MessageTarget* Find_Target(WindowHandle window) {
  const auto found = Windows().byHandle.find(window);
  return found == Windows().byHandle.end() ? nullptr : found->second;
}

// The top-level widget is itself looked up before the climb ends, so a dialog never resolves to
// its owner.
MessageTarget* Target_Of(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    if (MessageTarget* target = Target_Exactly(widget)) return target;
    if (widget->isWindow()) break;
  }
  return nullptr;
}

// A dead `inner` is within nothing, not even itself.
bool Is_Within(WindowHandle inner, WindowHandle outer) {
  for (const MessageTarget* target = Find_Target(inner); target; target = target->ParentTarget()) {
    if (target->Handle() == outer) return true;
  }
  return false;
}

void Kill_Window(MessageTarget& target) {
  if (!target.IsAlive()) return;
  // The search goes to any depth and includes owned dialogs, which need their own hide() because
  // hiding a parent does not hide separate windows.
  for (QWidget* inner : target.Widget().findChildren<QWidget*>()) {
    if (MessageTarget* child = Target_Exactly(inner)) child->Unregister();
    if (inner->isWindow()) inner->hide();
  }
  // The target leaves the tables before it is hidden, so whatever Qt reports during hide() no
  // longer finds it.
  target.Unregister();
  const OwnFocusChange quiet;
  target.Widget().hide();
}

void Destroy_Window(MessageTarget& target) {
  if (!target.IsAlive()) return;
  // Killing comes first; the handle stays readable afterwards, and the widget is deleted when the
  // last shared pointer lets go.
  Kill_Window(target);
  Retire(std::make_shared<RetiredWidget>(&target.Widget()), target.Handle());
}

}  // namespace kiv
