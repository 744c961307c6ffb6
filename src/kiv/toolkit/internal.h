// What the toolkit's own files share.
#pragma once

#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/key_stroke.h"
#include "kiv/toolkit/message.h"

class QWidget;

namespace kiv {

class MessageTarget;

WindowHandle Newest_Handle();

void Start_Message_Queue();
void Stop_Message_Queue();
void Drop_Messages_And_Timers(WindowHandle window);
// Something other than a timer happened, so the next idle moment earns a tick.
void Note_Activity();
int64_t Messages_Dispatched();
// A held queue dispatches nothing, whatever Qt delivers.
// Answers whether it was held before.
bool Hold_Message_Queue(bool held);

void Install_Input_Filter();
void Remove_Input_Filter();
// Hands the press to the focus window alone, as a sent key message does.
void Deliver_Key(MessageTarget& target, const KeyStroke& stroke);

void Forget_Focus_Of(WindowHandle window);
// Bring our record in line with what the user did.
void Reconcile_Focus(QWidget& focused);
void Reconcile_Activation();

// While one exists, Qt's focus events are echoes of our own doing.
class OwnFocusChange {
 public:
  OwnFocusChange();
  ~OwnFocusChange();
  OwnFocusChange(const OwnFocusChange&) = delete;
  OwnFocusChange& operator=(const OwnFocusChange&) = delete;
};

bool Inside_Loop();
// Frees everything retired and lets loops run again.
void Reset_Loops();

}  // namespace kiv
