/*
 * Turns a control's label into its display binding and sends a message to the window named there.
 * Nearly every call starts from Reachable_Binding, which gives nothing unless the control and its
 * owner are both alive, and answers UnknownLabel in that case. Refreshes are slowed down when they
 * come too fast, and key and mouse button messages are bracketed so that the owner form can tell
 * them from the user's own. Selection queries carry their answer back in the payload of the
 * message that asked. Send_Window_Message does the same work for whole windows, named by focus,
 * handle or definition.
 */
#include "kiv/window_services/control_services.h"

#include "kiv/forms/display_binding.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/focus.h"
#include "kiv/window_services/foreign_windows.h"
#include "qz/base/clock.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// Two refreshes of one binding less than this far apart count as fast.
constexpr double kFastRefreshSeconds = 0.3;
constexpr int kUnknownLabel = static_cast<int>(RuntimeError::UnknownLabel);

// A binding can outlast its windows, so both handles are asked about. Handle numbers are never
// used twice, so a stale one cannot match a newer window.
bool Is_Reachable(const DisplayBindingPtr& binding) {
  return binding && Is_Alive(binding->window) && Is_Alive(binding->owner);
}

DisplayBindingPtr Reachable_Binding(int32_t label) {
  DisplayBindingPtr binding = Find_Display_Binding(label);
  return Is_Reachable(binding) ? binding : nullptr;
}

bool Is_Input(const Message& message) {
  return Is_Key_Message(message.number) || Is_Mouse_Button_Message(message.number);
}

// The form takes its input for a statement's until the posted message arrives.
int16_t Send_As_Statement_Input(WindowHandle form, WindowHandle window, Message& message) {
  // Sent, not posted, so that the form is switched before the input reaches the window.
  Send_Message(form, VWM_SYNTHETIC_INPUT, 1);
  const int64_t answer = Send_Message(window, message);
  // An earlier call may have left its closing message in the queue, where it would end this call's
  // period too soon. Once it is removed, a single closing message waits, behind whatever this
  // input has posted.
  Remove_Queued_Messages(form, VWM_SYNTHETIC_INPUT);
  Post_Message(form, VWM_SYNTHETIC_INPUT, 0);
  return static_cast<int16_t>(answer);
}

// Counts fast refreshes in a row, up to 2. With requests at 10.0, 10.1 and 10.2 seconds after a
// pause, the count goes 0, 1, 2, and the third is an overload. The time is stored on an overload
// too, so a steady stream stays overloaded until a gap of 0.3 seconds or more sets the count back
// to 0.
bool Note_Refresh_Is_Overload(DisplayBinding& binding) {
  const double now = static_cast<double>(Clock_Time_Millis().Total()) / 1000;
  const bool fast = now - std::exchange(binding.lastRefreshSeconds, now) < kFastRefreshSeconds;
  binding.fastRefreshes = fast ? std::min(binding.fastRefreshes + 1, 2) : 0;
  return binding.fastRefreshes > 1;
}

int Send_Refresh(DisplayBinding& binding, Message& message) {
  // A zero lParam stands for the binding's own context. It is filled in before the choice below,
  // so a refresh sent at once and a queued one carry the same value.
  if (message.lParam == 0) message.lParam = binding.context;
  if (!Note_Refresh_Is_Overload(binding)) {
    return static_cast<int16_t>(Send_Message(binding.window, message));
  }
  Trace(LogDetailFlags::Details, "Sobrecarga, -> POST hWnd {}", Handle_Number(binding.window));
  if (!Queue_Label_Refresh(binding.window, message.wParam, message.lParam)) {
    Trace(LogDetailFlags::Details, "Ya hay POST, cancelado");
  }
  // Nothing has been refreshed yet, so there is no answer to pass on, whether the request was
  // queued or dropped for one already waiting.
  return 0;
}

// Writes to selection only when the control answers with something other than 0. The callers rely
// on this to keep their own values after an error.
RuntimeError Ask_Selection(int32_t label, int code, int32_t value, SelectionQuery& selection) {
  const DisplayBindingPtr binding = Reachable_Binding(label);
  if (!binding) return RuntimeError::UnknownLabel;
  // The message needs a name because the control overwrites its payload, which is read back after
  // the send. The value given goes in as first, for codes that need a starting record.
  Message query{.number = VWM_QUERY_SELECTED,
                .wParam = code,
                .payload = SelectionQuery{.part = binding->part, .first = value}};
  if (Send_Message(binding->window, query) == 0) return RuntimeError::RecordNotFound;
  selection = *query.Payload<SelectionQuery>();
  return RuntimeError::None;
}

}  // namespace

RuntimeError Control_Focus_By_Label(int32_t label) {
  const DisplayBindingPtr binding = Reachable_Binding(label);
  if (!binding) return RuntimeError::UnknownLabel;
  // A binding with a context handles the focus in its own window, which gets the context as
  // parameter. Without one, the owner form moves the focus and is told the control's handle.
  if (binding->context != 0) {
    Post_Message(binding->window, VWM_FOCUS_CONTROL, binding->context);
  } else if (Ventana* form = Ventana_Of(binding->owner)) {
    form->SetLastKey(0);
    form->SetEventTracking(true);
    Post_Message(binding->owner, VWM_FOCUS_CONTROL, Handle_Number(binding->window));
  }
  return RuntimeError::None;
}

RuntimeError Control_Set_Style(int32_t label, std::string_view style) {
  const DisplayBindingPtr binding = Reachable_Binding(label);
  if (!binding) return RuntimeError::UnknownLabel;
  // The payload owns a copy of the style, and the control's answer is not looked at.
  Message request{.number = VWM_SET_STYLE, .payload = std::string(style)};
  Send_Message(binding->window, request);
  return RuntimeError::None;
}

int Control_Send_Guarded(int32_t label, Message& message) {
  const DisplayBindingPtr binding = Reachable_Binding(label);
  if (!binding) {
    const bool optional = message.number == VWM_REFRESH_LABEL || message.number == VWM_VERIFY_LABEL;
    return optional ? 0 : kUnknownLabel;
  }
  if (message.number == VWM_REFRESH_LABEL) return Send_Refresh(*binding, message);
  if (Is_Input(message)) return Send_As_Statement_Input(binding->owner, binding->window, message);
  // The cast keeps the sign of 16 bits: an answer of 65535 comes out as -1.
  return static_cast<int16_t>(Send_Message(binding->window, message));
}

int Control_Send_Guarded(int32_t label, uint32_t number, int64_t wParam, int64_t lParam) {
  Message message{number, wParam, lParam};
  return Control_Send_Guarded(label, message);
}

void Control_Broadcast(int32_t label, uint32_t number, int64_t wParam, int64_t lParam) {
  for (const DisplayBindingPtr& binding : Display_Bindings_Of(label)) {
    // Tested for each binding just before its send, since an earlier control's procedure may have
    // destroyed a later one.
    if (Is_Reachable(binding)) Send_Message(binding->window, number, wParam, lParam);
  }
}

RuntimeError Control_First_Selected(int32_t label, FileNumber& file, ViewNumber& view) {
  // Starts from the caller's values, so the assignments below put them back unchanged when the
  // query fails.
  SelectionQuery selection{.first = file, .second = view};
  const RuntimeError error = Ask_Selection(label, kQuerySelectionSource, 0, selection);
  file = static_cast<FileNumber>(selection.first);
  view = static_cast<ViewNumber>(selection.second);
  return error;
}

// The value is both input and output. With kQueryNextSelected and 7, the control is asked for the
// selected record after 7; if there is none, the value stays 7.
RuntimeError Control_Query_Selected(int32_t label, int code, int32_t& value) {
  SelectionQuery selection{.first = value};
  const RuntimeError error = Ask_Selection(label, code, value, selection);
  value = selection.first;
  return error;
}

int Control_Set_Position_Size(int32_t label, Point position, Size size) {
  const DisplayBindingPtr binding = Reachable_Binding(label);
  if (!binding) return kUnknownLabel;
  const int64_t moved = Send_Message(binding->window, VWM_SET_POSITION, position.x, position.y);
  const int64_t sized = Send_Message(binding->window, VWM_SET_SIZE, size.width, size.height);
  // Both messages are sent in any case, and the first answer that is not 0 wins: 0 and 5 give 5,
  // while 3 and 5 give 3.
  return static_cast<int16_t>(moved != 0 ? moved : sized);
}

std::optional<Point> Last_Click_Position() {
  Message query{.number = VWM_LAST_CLICK, .payload = Point{}};
  if (Send_Message(Focus_Window(), query) == 0) return std::nullopt;
  return *query.Payload<Point>();
}

int64_t Send_Window_Message(WindowTarget target, Message& message) {
  if (target.kind == WindowTarget::Kind::Focus) return Send_Message(Focus_Window(), message);
  if (target.kind == WindowTarget::Kind::Handle) {
    // The program's own handles are tried first, and a number that is not alive among them is
    // taken for an X window. Only the message's number goes to a foreign window, not its
    // parameters.
    const WindowHandle own = Handle_From(target.number);
    return Is_Alive(own) ? Send_Message(own, message)
                         : Send_To_Foreign_Window(target.number, message.number);
  }
  const WindowObjectPtr window = Find_Window_Object(target.number);
  if (!window || !window->Form() || !window->Form()->HasWindow()) return 0;
  const WindowHandle form = window->Form()->Handle();
  // Here the form both receives the input and is told that it comes from a statement, and the
  // answer is cut to 16 bits. Input sent by focus or by handle skips this step.
  return Is_Input(message) ? Send_As_Statement_Input(form, form, message)
                           : Send_Message(form, message);
}

}  // namespace kiv
