// The parameters of the messages by which statements move and resize a control.
#pragma once

#include <array>
#include <optional>

#include "kiv/forms/coordinates.h"

namespace kiv {

// `unit` is the wParam of the messages that set one coordinate.
inline EncodedCoord Encode_Coord(int64_t unit, int64_t value) {
  constexpr std::array<EncodedCoord, 7> kBaseByUnit{0,
                                                    0,
                                                    kPixelsFromOrigin,
                                                    kPixelsFromFarEdge,
                                                    kUnitsFromOrigin,
                                                    kUnitsFromFarEdge,
                                                    kCellsFromFarEdge};
  const bool known = unit >= 0 && unit < std::ssize(kBaseByUnit);
  return static_cast<EncodedCoord>(value + (known ? kBaseByUnit[unit] : 0));
}

// Of those that set both; -1 keeps one as it is.
inline std::optional<EncodedCoord> Given_Pixels(int64_t parameter) {
  if (static_cast<int16_t>(parameter) == -1) return std::nullopt;
  return static_cast<EncodedCoord>(parameter + kPixelsFromOrigin);
}

}  // namespace kiv
