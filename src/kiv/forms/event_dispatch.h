// The road of keys and events into the program's procedures. Any of these can run program code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kiv/toolkit/key_stroke.h"
#include "kiv/toolkit/window_handle.h"
#include "qz/interpreter/key_handlers.h"
#include "qz/program/object_def.h"

namespace kiv {

// A virtual key, a mouse message or an event, with the modifier bits. They share one code space.
using KeyCode = uint16_t;

inline constexpr KeyCode kShiftBit = 0x0400;
inline constexpr KeyCode kControlBit = 0x0800;
inline constexpr KeyCode kAltBit = 0x1000;
inline constexpr KeyCode kTrayBit = 0x2000;

inline constexpr KeyCode kEventFocusIn = 5;
inline constexpr KeyCode kEventFocusOut = 6;
inline constexpr KeyCode kEventRestored = 7;
inline constexpr KeyCode kEventOk = 10;
inline constexpr KeyCode kEventCancel = 11;
inline constexpr KeyCode kEventClose = 14;  // also leaving a tab page
inline constexpr KeyCode kEventClick = 511;
inline constexpr KeyCode kEventSelectionChange = 533;
inline constexpr KeyCode kEventFlashStopped = 1544;
inline constexpr KeyCode kContextHelpKey = kAltBit | VK_F1;

// An answer beside kKeyTaken, kKeyRetried and kKeyNotFound: the procedure closed the window.
inline constexpr int kWindowGone = 0xFFFD;
constexpr bool Is_Handled(int answer) { return answer == kKeyTaken || answer == kWindowGone; }

// They run when the focus leaves an item by Tab and by Shift+Tab.
inline constexpr Phase kPhaseFocusForward{24};
inline constexpr Phase kPhaseFocusBackward{25};

// Adds the modifiers that are held, and hides the tips. Shift is dropped on plain letters.
KeyCode Compose_Key_Code(KeyCode key);

// A modal window hears the program-wide keys only when its definition asks for them.
enum class GlobalKeys { Always, IfAsked };

// Searches the object's key table and, for a container, its menu's and the program's. Below
// kKeyNotFound is the complement of a menu command that was not carried out. Answers kKeyTaken
// while the program is finishing.
int Dispatch_Object_Event(WindowHandle window, const ObjectDef& definition, KeyCode code,
                          GlobalKeys globalKeys = GlobalKeys::Always);

bool Has_Event_Handler(const ObjectDef& definition, KeyCode code);

struct DispatchedEvent {
  WindowHandle window = WindowHandle::None;
  KeyCode code = 0;
};

// The innermost event whose procedure is running.
DispatchedEvent Current_Event();

// The procedures before a phase's first separator, or those after it.
enum class PhasePart { Before, After, Both };

// True when a procedure ended the flow.
bool Run_Phase_Procedures(const ObjectDef& definition, Phase phase, PhasePart part);

// The object whose phase procedure started last, or 0.
ObjectId Last_Phase_Object();

}  // namespace kiv
