#include "kiv/forms/placement.h"

#include <algorithm>

#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr uint32_t kPlacementSize = 44;
constexpr size_t kUnusedStateBytes = 16;
constexpr size_t kLongestCompass = 9;
// X11 holds a position in 16 bits.
constexpr int kFarthestCoordinate = 32767;

void Write_Rect(ByteWriter& out, const Rect& rect) {
  out.I32(rect.left).I32(rect.top).I32(rect.right).I32(rect.bottom);
}

Rect Read_Rect(ByteReader& in) {
  auto edge = [&] { return std::clamp(in.I32(), -kFarthestCoordinate, kFarthestCoordinate); };
  return {edge(), edge(), edge(), edge()};
}

void Write_Placement(ByteWriter& out, const WindowPlacement& placement) {
  out.U32(kPlacementSize).U32(placement.flags).Write(placement.show);
  out.I32(placement.minimized.x).I32(placement.minimized.y);
  out.I32(placement.maximized.x).I32(placement.maximized.y);
  Write_Rect(out, placement.normal);
}

WindowPlacement Read_Placement(ByteReader& in) {
  in.Skip(sizeof kPlacementSize);
  return {.flags = in.U32(),
          .show = in.Read<ShowCommand>(),
          .minimized = {in.I32(), in.I32()},
          .maximized = {in.I32(), in.I32()},
          .normal = Read_Rect(in)};
}

// In halves of the width and the height, from the top left corner.
struct CompassPoint {
  std::string_view name;
  int across;
  int down;
};

// Pairs come before their first letter. "O" is the west.
constexpr CompassPoint kCompassPoints[] = {
    {"NO", 0, 0}, {"NE", 2, 0}, {"SO", 0, 2}, {"SE", 2, 2}, {"N", 1, 0},
    {"S", 1, 2},  {"O", 0, 1},  {"E", 2, 1},  {"C", 1, 1},
};

const CompassPoint* Find_Compass_Point(std::string_view code) {
  for (const CompassPoint& point : kCompassPoints) {
    if (code.starts_with(point.name)) return &point;
  }
  return nullptr;
}

bool Is_Blank(std::string_view code) { return code.empty() || code.front() == ' '; }

}  // namespace

std::string Encode_Place_Info(const WindowPlaceInfo& info) {
  ByteWriter out;
  Write_Placement(out, info.placement);
  return out.I32(info.grid.columnCount).I32(info.grid.width).Take();
}

std::optional<WindowPlaceInfo> Decode_Place_Info(std::string_view bytes) {
  ByteReader in(bytes);
  WindowPlaceInfo info{Read_Placement(in)};
  if (!in.Ok() || info.placement.normal.IsEmpty()) return std::nullopt;
  info.grid = {.columnCount = in.I32(), .width = in.I32()};
  return info;
}

std::string Encode_Window_State(const WindowState& state) {
  ByteWriter out;
  Write_Rect(out, state.normal);
  out.Write(state.mode).U16(state.attachMenu).U32(state.modal).Write(state.endResult);
  out.U16(state.acceptArgument).U16(0).U32(state.created).Write(state.sizingMode).U16(0);
  Write_Placement(out, state.placement);
  return out.Zeros(kUnusedStateBytes).I32(state.grid.width).I32(state.grid.columnCount).Take();
}

WindowState Decode_Window_State(std::string_view bytes) {
  ByteReader in(bytes);
  WindowState state;
  state.normal = Read_Rect(in);
  state.mode = in.Read<FormMode>();
  state.attachMenu = in.U16() != 0;
  state.modal = in.U32() != 0;
  state.endResult = in.Read<EndResult>();
  state.acceptArgument = in.U16();
  in.Skip(sizeof(uint16_t));
  state.created = in.U32() != 0;
  state.sizingMode = in.Read<SizingMode>();
  in.Skip(sizeof(uint16_t));
  state.placement = Read_Placement(in);
  in.Skip(kUnusedStateBytes);
  state.grid.width = in.I32();
  state.grid.columnCount = in.I32();
  return state;
}

Rect Fit_To_Monitor(const Rect& window, const Monitor& nearest, bool keepsTop) {
  const int shift =
      nearest.primary && window.top < nearest.bounds.top ? nearest.bounds.top - window.top : 0;
  Rect fitted = window.MovedBy(0, shift);
  if (!fitted.Meets(nearest.workArea))
    fitted = Rect::At(nearest.workArea.TopLeft(), window.Extent());
  return keepsTop ? fitted.MovedBy(0, -shift) : fitted;
}

Rect Place_By_Compass(const Rect& reference, const Rect& window, std::string_view compass) {
  const size_t hyphen = compass.find('-');
  if (hyphen == std::string_view::npos || compass.size() > kLongestCompass) return window;
  const std::string_view anchorCode = compass.substr(0, hyphen);
  const CompassPoint* side = Find_Compass_Point(compass.substr(hyphen + 1));
  if (Is_Blank(anchorCode) || side == nullptr) return window;

  Point at;
  if (const CompassPoint* anchor = Find_Compass_Point(anchorCode)) {
    at = {reference.left + reference.Width() * anchor->across / 2,
          reference.top + reference.Height() * anchor->down / 2};
  }
  // To lie on a side of the point, the window touches it with its opposite side.
  return Rect::At({at.x - window.Width() * (2 - side->across) / 2,
                   at.y - window.Height() * (2 - side->down) / 2},
                  window.Extent());
}

}  // namespace kiv
