// Every numbered window message. Programs can send any of them by number, so the numbers are fixed.
// "w" is wParam and "l" lParam; a type in brackets is the payload, without which the answer is 0.
#pragma once

#include <cstdint>

namespace kiv {

enum MessageNumber : uint32_t {
  WM_SETFOCUS = 7,
  WM_SETTEXT = 12,  // [ProgramBytes]
  WM_GETTEXT = 13,  // [ProgramBytes]
  WM_CLOSE = 16,
  WM_KEYDOWN = 256,  // w virtual key, or [KeyStroke]
  WM_KEYUP = 257,
  WM_CHAR = 258,  // w character
  WM_SYSKEYDOWN = 260,
  WM_SYSKEYUP = 261,
  WM_KEYLAST = 265,
  WM_COMMAND = 273,     // w id and, in the high word, notification; l the control's handle or 0
  WM_SYSCOMMAND = 274,  // w SystemCommand
  WM_TIMER = 275,       // w timer id
  WM_MOUSEMOVE = 512,   // this and the button messages: l is x and, in the high word, y
  WM_LBUTTONDOWN = 513,
  WM_LBUTTONUP = 514,
  WM_LBUTTONDBLCLK = 515,
  WM_RBUTTONDOWN = 516,
  WM_RBUTTONUP = 517,
  WM_RBUTTONDBLCLK = 518,
  WM_MBUTTONDOWN = 519,
  WM_MBUTTONUP = 520,
  WM_MBUTTONDBLCLK = 521,
  WM_MOUSELAST = 526,
  WM_CUT = 768,
  WM_COPY = 769,
  WM_PASTE = 770,
  WM_CLEAR = 771,
  WM_UNDO = 772,
  // To the main window: w a text's number, or 0 for the text of the payload [std::string].
  WM_SETMESSAGESTRING = 866,

  // To a form window.
  VWM_FOCUS_CONTROL = 1524,  // w the control's handle; to a control: w its binding's context
  VWM_SHOW_WINDOW_NOW = 1526,
  VWM_PRESS_BUTTON = 1527,
  VWM_TRAY_NOTIFY = 1529,  // l mouse message
  VWM_RELEASE_MODULES = 1534,
  VWM_CLOSE_REQUEST = 1641,
  VWM_OBJECT_OP = 1644,  // l WindowOperation [std::weak_ptr<WindowObject>]
  VWM_END_WAIT_CURSOR = 1650,
  VWM_KICK_TIMER = 1651,
  VWM_ALERT_IF_MINIMIZED = 1652,  // w flash count, 0 until stopped
  VWM_MODAL_STATE = 1653,
  VWM_GET_COLOR_TABLE = 1655,   // [const ColourTable*], filled in; also to a tab window
  VWM_CONTAINER_NUMBER = 1657,  // also to a tab window
  VWM_QUERY_METRIC = 1659,      // w 11 for the width, 18 for the grid's column count
  VWM_BRING_FORWARD = 1662,
  VWM_STOP_FLASH = 1663,
  VWM_FLASH_EVENT = 1665,      // w window handle
  VWM_FREE_SPACE = 1666,       // w position, l 1 for the left side
  VWM_SHOW_CUSTOM_TIP = 1701,  // [CustomTipRequest]
  VWM_SHOW_WINDOW = 1703,      // w ShowCommand
  VWM_REDISPLAY = 1704,
  VWM_REDISPLAY_CONTROL = 1705,
  VWM_LABEL_REFRESH_QUEUED = 1706,
  VWM_SYNTHETIC_INPUT = 1707,  // w 1 before a statement's input, 0 after it
  VWM_RELEASE_CAPTURE = 1726,
  VWM_TRANSFER_EVENT = 2048,  // w event code [the transfer agent's record]
  VWM_PRINTER_ERROR = 2054,   // [std::string], the printer's name
  VWM_WRITER_ERROR = 2055,    // [std::string], the writer's name

  // To a control's window.
  VWM_CONTROL_COMMAND = 511,
  VWM_TOOL_BAR_ANCHOR = 1154,  // the same request as VWM_ANCHOR_RECT
  VWM_ANCHOR_RECT = 1219,      // w 1 for the focus, 2 for a label [Rect], replaced if it answers 1
  VWM_CLEAR_PRESS = 1530,
  VWM_SHOW_DROPDOWN = 1624,
  VWM_VERIFY_LABEL = 1634,   // w option
  VWM_REFRESH_LABEL = 1636,  // l the binding's context
  VWM_REBUILD_LABEL = 1637,
  VWM_EFECTO_APPLY = 1638,  // this and the next: [the running effect]
  VWM_EFECTO_STEP = 1639,
  VWM_SET_STYLE = 1640,  // [std::string], the style's name
  VWM_CLOSE_DROPDOWN = 1646,
  VWM_EFECTO_END_IMAGES = 1647,  // [the running effect]
  VWM_LAST_CLICK = 1648,         // [Point], filled in
  VWM_SWITCH_EFFECTS = 1649,     // w on or off, l label
  VWM_KEEPS_ENTER = 1654,        // non-zero keeps keys from the form's key tables
  VWM_QUERY_SELECTED = 1656,     // w code [SelectionQuery]
  VWM_GET_WINDOW_RECT = 1660,    // w window handle [Rect], filled in; also to a form
  VWM_READ_TEXT = 1661,          // [ProgramBytes]
  VWM_GET_ITEM = 1667,           // [const ObjectDef*], filled in
  VWM_SET_WIDTH = 1668,          // this, the height, left and top: w unit, l value
  VWM_SET_HEIGHT = 1669,
  VWM_RELOAD_TIP = 1670,
  VWM_REDRAW_FIELD = 1671,
  VWM_SET_LEFT = 1672,
  VWM_SET_TOP = 1673,
  VWM_ANIM_STEP = 1675,  // this, the begin and the end: [the animation]
  VWM_ANIM_BEGIN = 1677,
  VWM_CELL_UPDATED = 1678,
  VWM_ANIM_END = 1680,
  VWM_DEFERRED_REPAINT = 1700,
  VWM_QUERY_STATE = 1702,
  VWM_CONTEXT_MENU = 1708,  // w and l: the screen point
  VWM_SET_POSITION = 1724,
  VWM_SET_SIZE = 1725,
  VWM_CHART_UPDATE = 1727,
  VWM_REPAINT = 1728,
  VWM_ANCHOR_MENU = 3347,  // w AnchorMenuStep, l 1 when the anchor was named by its label
};

// The text of WM_SETMESSAGESTRING that the main window's status bar shows when nothing else speaks.
inline constexpr int kIdleMessage = 0xE001;

// Command ids of WM_COMMAND.
inline constexpr int kCommandOk = 1;
inline constexpr int kCommandCancel = 2;
inline constexpr int kFirstMenuCommand = 0xA000;

enum class SystemCommand : uint32_t {
  Minimize = 0xF020,
  Maximize = 0xF030,
  Close = 0xF060,
  Restore = 0xF120,
};

// Also stored in placement records.
enum class ShowCommand : uint32_t {
  Hide = 0,
  Normal = 1,
  Minimized = 2,
  Maximized = 3,
  NormalInactive = 4,
  Show = 5,
  Minimize = 6,
  MinimizedInactive = 7,
  ShowInactive = 8,
  Restore = 9,
};

enum class AnchorMenuStep { Before = 1, After = 2, MayRunCommand = 3 };

constexpr bool Is_Key_Message(uint32_t number) {
  return number >= WM_KEYDOWN && number <= WM_KEYLAST;
}
constexpr bool Is_Mouse_Button_Message(uint32_t number) {
  return number >= WM_LBUTTONDOWN && number <= WM_MOUSELAST;
}

}  // namespace kiv
