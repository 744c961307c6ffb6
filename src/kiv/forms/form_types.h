// Small types that forms, their controls and the window services share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kiv/toolkit/geometry.h"
#include "kiv/toolkit/window_handle.h"

namespace kiv {

// The numbers of these enumerations are stored in state files or come from programs.
enum class FormMode : uint16_t { Display = 0, Capture = 1, Modify = 2 };
enum class OpenMode : uint16_t { Modeless = 0, Modal = 1, BehindPrevious = 2 };
enum class EndResult : uint32_t { None = 0, Wanted = 1, Accepted = 2 };
enum class SizingMode : uint16_t { Free = 0, Fixed = 1, Resizable = 2 };
enum class WindowOperation { Process = 1, Display = 2, Accept = 3, Modify = 4 };
enum class PlacementKind : uint16_t { None = 0, Desktop = 1, Window = 2, Cursor = 3, Control = 4 };

// Any other value of a window's z-order expression sends it to the bottom.
inline constexpr int kZOrderOrdinary = 0;
inline constexpr int kZOrderTopmost = 1;
inline constexpr int kZOrderAboveProgram = 2;

enum class Exchange { Load, Save };
enum class Redisplayed { No, Yes, AndRedrawn };
enum class Side { Right, Left };
// What Ventana::SystemMenuLimit takes from the window's frame.
enum class MenuLimit { Maximize = 1, Minimize = 2, Size = 3, Close = 4 };

inline constexpr int32_t kNoLabel = -1;

// Where a statement wants a window to appear.
struct PlacementRequest {
  PlacementKind kind = PlacementKind::None;
  uint32_t reference = 0;  // the object id for PlacementKind::Window
  std::string compass;     // such as "SO-SE"
  int32_t label = kNoLabel;
};

struct SizeProposal {
  Size size;
  std::optional<int> heightLimit;
};

struct SizeLimits {
  Size minimum;
  Size maximum;
  Size increment{1, 1};
};

// A record block's switch state and width change, which are stored with the form's placement.
struct GridAdjust {
  int32_t columnCount = 0;
  int32_t width = 0;

  friend bool operator==(GridAdjust, GridAdjust) = default;
};

// The space that docked tool bars take from the form's client area.
struct ToolBarMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The payload of VWM_SHOW_CUSTOM_TIP.
struct CustomTipRequest {
  Rect area;  // in the form's client area
  std::string text;
  int seconds = -1;
  int delay = -1;
};

}  // namespace kiv
