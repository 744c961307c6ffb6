// What a grid keeps of a record. Everything is loaded beforehand, so painting runs no program code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv/toolkit/colour.h"
#include "kiv/toolkit/geometry.h"
#include "qz/values/value_type.h"

class QImage;

namespace kiv {

struct NamedFont;

using RecordNumber = uint32_t;
inline constexpr RecordNumber kNoRecord = 0;
inline constexpr int kNoRow = -1;
inline constexpr int kNoColumn = -1;
inline constexpr int kMaxSegments = 10;
inline constexpr int kMaxColumns = 256;

// One horizontal and one vertical bit. Stored layouts hold these numbers.
using CellAlignment = int;
inline constexpr CellAlignment kCellLeft = 1;
inline constexpr CellAlignment kCellRight = 2;
inline constexpr CellAlignment kCellCentre = 4;
inline constexpr CellAlignment kCellTop = 8;
inline constexpr CellAlignment kCellBottom = 16;
inline constexpr CellAlignment kCellMiddle = 32;
inline constexpr CellAlignment kCellHorizontal = kCellLeft | kCellRight | kCellCentre;

struct GridPen {
  // None leaves the grid's ordinary line; Invisible takes that away too.
  enum class Kind : uint8_t { None, Invisible, Line };

  Kind kind = Kind::None;
  uint8_t style = 0;  // as LineAttribute's
  uint8_t width = 1;  // the number of lines side by side
  Colour colour = 0;

  explicit operator bool() const { return kind != Kind::None; }
  friend bool operator==(const GridPen&, const GridPen&) = default;
};

using GridImage = std::shared_ptr<const QImage>;

// The alternate pair shows in a highlighted cell, or on a switch that is on. Any may be null.
struct GridImages {
  GridImage normal;
  GridImage hover;
  GridImage alternate;
  GridImage alternateHover;

  const GridImage& For(bool isAlternate, bool hovered) const {
    if (isAlternate && alternate) return hovered && alternateHover ? alternateHover : alternate;
    return hovered && hover ? hover : normal;
  }
  friend bool operator==(const GridImages&, const GridImages&) = default;
};

enum class ImagePlace : uint8_t { Left = 0, Centre = 1, Right = 2 };

// kColourUndefined, an absent pen or font and an alignment of 0 leave the choice to the column.
struct CellLook {
  Colour text = kColourUndefined;
  Colour back = kColourUndefined;
  Colour highlightText = kColourUndefined;
  Colour highlightBack = kColourUndefined;
  GridPen bottomPen;
  GridPen rightPen;
  GridPen groupPen;  // goes under the last row of the cell's group
  const NamedFont* font = nullptr;
  CellAlignment alignment = 0;
  Point textOffset;
  GridImages images;
  ImagePlace imagePlace = ImagePlace::Left;
  bool imageKeepsSize = false;
  bool ellipsis = false;
  bool multiLine = false;
  bool spin = false;
  bool spansRow = false;  // it covers the columns on its right

  friend bool operator==(const CellLook&, const CellLook&) = default;
};

struct StoredCell {
  std::string text;
  std::shared_ptr<const CellLook> look;  // shared with the cells that look the same; may be null
  double number = 0;                     // what it adds to its column's total

  // The value before it was formatted.
  ValueType type = ValueType::Text;
  std::string rawValue;
};

// The parts of the key by which the records of several segments are merged.
using GridOrderKey = std::vector<std::string>;

struct StoredRow {
  RecordNumber record = kNoRecord;
  std::vector<StoredCell> cells;  // of its segment's columns
  GridOrderKey key;               // in a merged grid
};

}  // namespace kiv
