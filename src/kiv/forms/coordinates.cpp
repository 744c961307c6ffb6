/*
 * Turns encoded coordinates into pixels and merges a member's code with its container's. The range
 * of a code tells its unit and the edge it counts from, and a negative pixel count stands for the
 * far edge until Convert_Coordinate resolves it against the parent or the previous control.
 * Compose_Coord works on codes alone, before any cell size is known.
 */
#include "kiv/forms/coordinates.h"

#include "qz/program/object_attr.h"

namespace kiv {
namespace {

constexpr int kUnitsPerBaseAcross = 4;
constexpr int kUnitsPerBaseDown = 8;

// The first code of the range of cells, pixels or dialog units.
EncodedCoord Class_Of(EncodedCoord code) {
  if (code < kPixelsFromOrigin) return 0;
  return code < kUnitsFromOrigin ? kPixelsFromOrigin : kUnitsFromOrigin;
}

bool Is_From_Far_Edge(EncodedCoord code) {
  if (code < kPixelsFromOrigin) return code >= kCellsFromFarEdge;
  return code < kUnitsFromOrigin ? code >= kPixelsFromFarEdge : code >= kUnitsFromFarEdge;
}

std::optional<int> Percentage_Of(const Coordinate& coordinate, Axis axis) {
  const ObjectAttr* attr = coordinate.attr;
  if (attr == nullptr) return std::nullopt;
  auto ifFlagged = [attr](uint16_t flag, int percent) {
    return attr->placeFlags & flag ? std::optional(percent) : std::nullopt;
  };
  if (coordinate.kind == CoordKind::Position) {
    return axis == Axis::X ? ifFlagged(kColumnInPercent, attr->columnPercent)
                           : ifFlagged(kRowInPercent, attr->rowPercent);
  }
  return axis == Axis::X ? ifFlagged(kWidthInPercent, attr->widthPercent)
                         : ifFlagged(kHeightInPercent, attr->heightPercent);
}

RelativeFlags Relative_Flag(Axis axis, CoordKind kind) {
  if (kind == CoordKind::Position) return axis == Axis::X ? kColumnRelative : kRowRelative;
  return axis == Axis::X ? kWidthRelative : kHeightRelative;
}

}  // namespace

int Code_To_Pixels(Axis axis, int code, int cell, CoordKind kind) {
  if (code >= kUnitsFromOrigin) {
    const int units = code < kUnitsFromFarEdge ? code - kUnitsFromOrigin : kUnitsFromFarEdge - code;
    // The base unit's height serves both axes.
    return kDialogBaseHeight * units / (axis == Axis::X ? kUnitsPerBaseAcross : kUnitsPerBaseDown);
  }
  // Positions count from 1 and sizes from 0: with cells of 8 pixels, code 3 is 16 as a position
  // and 24 as a size.
  const int value = kind == CoordKind::Position ? code - 1 : code;
  if (code < kPixelsFromOrigin) {
    return cell * (value < kCellsFromFarEdge ? value : kCellsFromFarEdge - value);
  }
  return value < kPixelsFromFarEdge ? value - kPixelsFromOrigin : kPixelsFromFarEdge - value;
}

ConvertedCoord Convert_Coordinate(const Coordinate& coordinate, const AxisFrame& frame) {
  const int base = Code_To_Pixels(frame.axis, coordinate.code, frame.cell, coordinate.kind);
  const RelativeFlags relative = Relative_Flag(frame.axis, coordinate.kind);
  const int offset = frame.previousEnd.value_or(0);
  if (const auto percent = Percentage_Of(coordinate, frame.axis)) {
    // The code is added to the percentage: 25 percent of 400 with a size code of 5010 gives 110.
    return {base + offset + frame.parent * *percent / 100, relative};
  }
  if (base >= 0) return {base + offset, frame.previousEnd ? relative : 0};

  const int edge = frame.previousEnd.value_or(frame.parent + frame.farEdgeAdjustment);
  // With a parent of 400 and no adjustment, position code 7511 gives -10, hence pixel 390 and a
  // margin of 10.
  if (coordinate.kind == CoordKind::Position) return {base + edge, relative, -base};
  const RelativeFlags toFarEdge = frame.axis == Axis::X ? kWidthToFarEdge : kHeightToFarEdge;
  // A size from the far edge says where the control ends, so its start is taken off: -10 + 400 -
  // 50 = 340.
  return {base + edge - coordinate.position, relative | toFarEdge, -base};
}

EncodedCoord Compose_Coord(EncodedCoord base, EncodedCoord value, bool inPercent) {
  if (inPercent) return value;
  // For cells and pixels, the added one offsets the one that Code_To_Pixels takes off a position.
  if (Is_From_Far_Edge(value)) return value + 1;
  if (Is_From_Far_Edge(base))
    return Class_Of(value) == 0 ? 0 : base - (value - Class_Of(value)) + 1;
  // Different units cannot be added without a cell size, so the container's position is dropped.
  if (Class_Of(base) != Class_Of(value)) return value;
  return base - Class_Of(base) + value - 1;
}

}  // namespace kiv
