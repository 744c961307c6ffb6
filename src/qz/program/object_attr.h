// What every object shows: its place, its value and its conditions.
//
// Flag words are raw, because their bits mean different things to different kinds of object; each
// control names its own. Where no bit announces an expression, its being present does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/program/code_ref.h"

namespace kiv {

struct ObjectAttr {
  // The bits that mean the same to all items.
  static constexpr uint16_t kHasValueOperand = 0x0400;     // of lookFlags
  static constexpr uint16_t kHasEnableCondition = 0x1000;  // of conditionFlags
  static constexpr uint16_t kHasHideCondition = 0x2000;    // of conditionFlags

  uint16_t placeFlags =
      0;                   // bytes 2-3: percentages, after the previous control, report positioning
  uint16_t lookFlags = 0;  // bytes 68-69: value, image, icon, frame, docking, tab styles, columns
  uint16_t conditionFlags = 0;  // bytes 70-71
  uint16_t modeFlags = 0;       // bytes 72-73: a button's mode byte and the next, a flat tool bar
  uint16_t optionFlags = 0;     // bytes 74-75: a column's option byte, a window's options
  uint16_t alignmentFlags = 0;  // placement word of labels and heading items
  uint16_t outlineFlags = 0;    // blocks: outline column, levels and mode; type-ahead mode

  // Encoded coordinates in forms, cells in reports.
  int16_t row = 0;
  int16_t column = 0;
  int16_t height = 0;
  int16_t width = 0;
  CodeRef rowExpression;
  CodeRef columnExpression;
  // Set by Resolve.
  int16_t resolvedRow = 0;
  int16_t resolvedColumn = 0;
  int16_t resolvedHeight = 0;
  int16_t resolvedWidth = 0;

  int16_t rowPercent = 0;
  int16_t columnPercent = 0;
  int16_t heightPercent = 0;
  int16_t widthPercent = 0;
  int16_t maxHeight = 0;
  int16_t maxWidth = 0;
  int16_t dropWidth = 0;  // of a combo's list

  // An item's operand with kHasValueOperand and its literal text without; a report's export name.
  CodeRef value;
  CodeRef title;
  CodeRef typeFilter;  // a variable
  CodeRef enableCondition;
  CodeRef hideCondition;  // for a column, its visibility setting
  CodeRef image;          // a name: of a button's, cell's or heading's image
  uint16_t label = 0;     // the number by which statements name the control

  // Windows and tool bars
  CodeRef icon;
  CodeRef skin;
  CodeRef persistents;  // a persistent list
  std::string placementKey;
  uint32_t menuId = 0;  // whose entries are a tool bar's buttons

  // Blocks, their columns and their heading items
  std::string columnName;  // also a tab page's plain label
  CodeRef caption;
  CodeRef order;  // an order specification; ORDENAR replaces it
  CodeRef initialRow;
  CodeRef totals;
  CodeRef outlineLevel;  // a variable
  int16_t rowHeight = 0;
  int16_t rowSpan = 0;
  int16_t columnSpan = 0;
  int16_t gridOption = 0;

  bool HasValueOperand() const { return (lookFlags & kHasValueOperand) != 0 && value; }
  std::string_view LiteralText() const {
    return HasValueOperand() ? std::string_view() : value.Text();
  }

  // Places the object on the report page.
  void Resolve();
};

// On a page of 25 rows and 80 columns, 1000 and more counts from the far edge.
int16_t Resolve_Row(int16_t row);
int16_t Resolve_Column(int16_t column);

}  // namespace kiv
