#include "qz/program/object_attr.h"

namespace kiv {
namespace {

constexpr int kPageRows = 25;
constexpr int kPageColumns = 80;
constexpr int kFromFarEdge = 1000;

int16_t Resolve_Coordinate(int16_t value, int extent) {
  return value < kFromFarEdge ? value : static_cast<int16_t>(extent - value % kFromFarEdge);
}

}  // namespace

int16_t Resolve_Row(int16_t row) { return Resolve_Coordinate(row, kPageRows); }

int16_t Resolve_Column(int16_t column) { return Resolve_Coordinate(column, kPageColumns); }

void ObjectAttr::Resolve() {
  resolvedRow = Resolve_Row(row);
  resolvedColumn = Resolve_Column(column);
  resolvedHeight = height;
  resolvedWidth = width;
}

}  // namespace kiv
