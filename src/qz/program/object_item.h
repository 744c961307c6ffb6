// What fields, labels and buttons have beside their attributes.
//
// The flag words are raw, as in object_attr.h. Some bits change at run time, and everybody shares
// the one copy that the registry holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qz/program/code_ref.h"
#include "qz/program/key_entry.h"

namespace kiv {

struct ObjectItem {
  uint16_t inputFlags = 0;    // bytes 0-1
  uint16_t checkFlags = 0;    // bytes 2-3
  uint16_t modeFlags = 0;     // bytes 4-5
  uint16_t displayFlags = 0;  // bytes 6-7
  uint16_t optionFlags = 0;   // bytes 8-9
  uint16_t listFlags = 0;     // bytes 10-11
  uint16_t stepFlags = 0;     // bytes 12-13

  std::vector<KeyEntry> keys;

  // Look
  uint8_t width = 0;      // in characters; 0: that of the data item
  uint8_t fontScale = 0;  // percent
  int16_t caretOffset = 0;
  int16_t zerosToTrim = 0;  // 0: all, 512: none; for a column, its maximum length
  int16_t verticalOffset = 0;
  int16_t horizontalOffset = 0;
  std::string fontGroup;  // for reports, the page format
  CodeRef fontStyle;      // a composite text
  CodeRef style;
  CodeRef highlightStyle;
  CodeRef flashStyle;
  CodeRef tip;  // a composite text
  CodeRef effects;

  // Formatting
  CodeRef picture;
  CodeRef separators;
  CodeRef currency;
  CodeRef scale;
  CodeRef mode;

  // Input
  CodeRef options;  // an options list
  CodeRef ranges;   // a range list
  CodeRef step;     // also the initial value of a numeric edit
  CodeRef initialValue;
  CodeRef requiredCondition;
  CodeRef checkCondition;  // of a check box or radio button
  uint16_t minTypedCharacters = 0;
  uint16_t maxVisibleRows = 0;
  uint32_t passwordRules = 0;
  CodeRef validationProcedure;
  CodeRef changeProcedure;
  CodeRef errorProcedure;

  // Columns of blocks and reports
  CodeRef bottomPen;
  CodeRef rightPen;
  CodeRef thirdPen;
  CodeRef numberFormat;
  CodeRef columnTitle;  // a composite text
  CodeRef link;
  uint8_t dataType = 0;
};

}  // namespace kiv
