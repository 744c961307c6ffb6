// Where a form is: the records that remember it (docs/window-placement.md), and the compass rule
// that puts it beside something else. Stored rectangles include kNominalFrame.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kiv/forms/form_types.h"
#include "kiv/toolkit/message_numbers.h"
#include "kiv/toolkit/screen.h"

namespace kiv {

struct WindowPlacement {
  uint32_t flags = 0;
  ShowCommand show = ShowCommand::Hide;
  Point minimized{-1, -1};
  Point maximized{-1, -1};
  Rect normal;

  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Kept in the settings store for each window definition.
struct WindowPlaceInfo {
  WindowPlacement placement;
  GridAdjust grid;
};

std::string Encode_Place_Info(const WindowPlaceInfo& info);
// None for a record that is short or whose rectangle no window could have.
std::optional<WindowPlaceInfo> Decode_Place_Info(std::string_view bytes);

// Kept in a window state file for each open window.
struct WindowState {
  static constexpr size_t kEncodedSize = 108;

  Rect normal;
  FormMode mode = FormMode::Display;
  bool attachMenu = false;
  bool modal = false;
  EndResult endResult = EndResult::None;
  uint16_t acceptArgument = 0;
  bool created = false;
  SizingMode sizingMode = SizingMode::Free;
  WindowPlacement placement;  // absent when its show command is Hide
  GridAdjust grid;

  friend bool operator==(const WindowState&, const WindowState&) = default;
};

std::string Encode_Window_State(const WindowState& state);
// Missing bytes read as zeros.
WindowState Decode_Window_State(std::string_view bytes);

// Brings a window whose title bar is above the primary monitor, or that is on none, into view. A
// window that keeps its top, as one that holds a ticker band may hang above the screen, goes up
// again by as much as it was moved down.
Rect Fit_To_Monitor(const Rect& window, const Monitor& nearest, bool keepsTop = false);

// "A-B": A is a point of the reference and B the side of that point on which the window lies, each
// one of N, NO, NE, S, SO, SE, O, E and C. Without both parts the window stays where it is.
Rect Place_By_Compass(const Rect& reference, const Rect& window, std::string_view compass);

}  // namespace kiv
