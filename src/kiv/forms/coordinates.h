// The rule that turns the positions and sizes of a window definition into pixels. Programs are laid
// out against it, oddities included.
#pragma once

#include <cstdint>
#include <optional>

#include "kiv/toolkit/geometry.h"

namespace kiv {

struct ObjectAttr;

// A number of cells, pixels or dialog units, from the near or the far edge, told apart by range.
using EncodedCoord = uint16_t;

inline constexpr EncodedCoord kCellsFromFarEdge = 2500;
inline constexpr EncodedCoord kPixelsFromOrigin = 5000;
inline constexpr EncodedCoord kPixelsFromFarEdge = 7500;
inline constexpr EncodedCoord kUnitsFromOrigin = 10000;
inline constexpr EncodedCoord kUnitsFromFarEdge = 20000;

// Bits of ObjectAttr::placeFlags.
inline constexpr uint16_t kColumnInPercent = 0x0100;
inline constexpr uint16_t kRowInPercent = 0x0200;
inline constexpr uint16_t kWidthInPercent = 0x0400;
inline constexpr uint16_t kHeightInPercent = 0x0800;
inline constexpr uint16_t kAfterPreviousControl = 0x1000;

// Which edges of a control follow its parent when that changes size.
using RelativeFlags = uint32_t;
inline constexpr RelativeFlags kColumnRelative = 0x01;
inline constexpr RelativeFlags kRowRelative = 0x02;
inline constexpr RelativeFlags kWidthRelative = 0x04;
inline constexpr RelativeFlags kHeightRelative = 0x08;
inline constexpr RelativeFlags kWidthToFarEdge = 0x10;
inline constexpr RelativeFlags kHeightToFarEdge = 0x20;

enum class Axis { X, Y };
enum class CoordKind { Position, Size };

struct Coordinate {
  CoordKind kind = CoordKind::Position;
  EncodedCoord code = 0;
  int position = 0;                  // of a size: where the control starts, in pixels
  const ObjectAttr* attr = nullptr;  // brings in the percentages
  std::optional<Size> parent;        // in place of the form's usable client area
};

struct ConvertedCoord {
  int pixels = 0;
  RelativeFlags flags = 0;
  std::optional<int> margin;  // from the far edge, for a code that counts from there
};

// What a coordinate is measured against, along one axis.
struct AxisFrame {
  Axis axis = Axis::X;
  int cell = 0;
  int parent = 0;
  int farEdgeAdjustment = 0;
  std::optional<int> previousEnd;  // when it is placed after the previous control
};

// Negative when the code counts back from the far edge.
int Code_To_Pixels(Axis axis, int code, int cell, CoordKind kind = CoordKind::Size);

ConvertedCoord Convert_Coordinate(const Coordinate& coordinate, const AxisFrame& frame);

// A member's position within its container's. A base of 1 is the origin.
EncodedCoord Compose_Coord(EncodedCoord base, EncodedCoord value, bool inPercent);

// In tenths of a pixel; a percentage of 0 stands for 100.
constexpr int Scale_Char_Width(int width, int percent) {
  return width * (percent == 0 ? 100 : percent) / 10;
}

}  // namespace kiv
