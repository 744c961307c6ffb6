#include "kiv/toolkit/message.h"

#include <QCoreApplication>
#include <QWidget>

#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/internal.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/keyboard.h"
#include "kiv/toolkit/message_target.h"
#include "kiv/toolkit/screen.h"

namespace kiv {
namespace {

void Deliver_Mouse(MessageTarget& target, const Message& message) {
  const Point position{static_cast<int16_t>(Low_Word(message.lParam)),
                       static_cast<int16_t>(High_Word(message.lParam))};
  if (auto event =
          Make_Mouse_Event({message.number, position, Held_Modifiers()}, target.Widget())) {
    QCoreApplication::sendEvent(&target.Widget(), event.get());
  }
}

int64_t Report_Window_Rect(Message& message) {
  Rect* rect = message.Payload<Rect>();
  const MessageTarget* asked = Find_Target(Handle_From(message.wParam));
  if (rect == nullptr || asked == nullptr) return 0;
  *rect = Screen_Rect_Of(asked->Widget());
  return 1;
}

int64_t Handle_By_Default(MessageTarget& target, Message& message) {
  switch (message.number) {
    case WM_TIMER: target.OnTimer(static_cast<int>(message.wParam)); break;
    case WM_SETFOCUS: Set_Focus(target.Handle()); break;
    case WM_CLOSE:
      if (target.Widget().isWindow()) target.Widget().close();
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: Deliver_Key(target, Key_Stroke_Of(message)); break;
    case WM_CHAR: Deliver_Key(target, {.character = static_cast<char>(message.wParam)}); break;
    case VWM_GET_WINDOW_RECT: return Report_Window_Rect(message);
    default: Deliver_Mouse(target, message); break;
  }
  return 0;
}

}  // namespace

int64_t Send_Message(WindowHandle window, Message& message) {
  MessageTarget* target = Find_Target(window);
  if (target == nullptr) return 0;
  if (const auto answer = target->OnMessage(message)) return *answer;
  return Is_Alive(window) ? Handle_By_Default(*target, message) : 0;
}

int64_t Send_Message(WindowHandle window, uint32_t number, int64_t wParam, int64_t lParam) {
  Message message{number, wParam, lParam};
  return Send_Message(window, message);
}

}  // namespace kiv
