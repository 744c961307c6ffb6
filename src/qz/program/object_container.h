// What windows, blocks, reports and other containers have beside their attributes.
//
// The flag words are raw, as in object_attr.h, and named by their bytes in the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qz/program/code_ref.h"
#include "qz/program/key_entry.h"
#include "qz/program/numbers.h"

namespace kiv {

struct ObjectContainer {
  uint16_t flags0 = 0;  // bytes 0-1
  uint16_t flags2 = 0;  // bytes 2-3
  uint16_t flags4 = 0;  // bytes 4-5
  uint16_t flags6 = 0;  // bytes 6-7

  FileNumber boundFile = 0;
  ViewNumber boundView = 0;      // or a group
  bool openedBoundView = false;  // kept at run time
  ObjectId linkedObject = 0;     // its menu

  std::vector<KeyEntry> keys;
  std::vector<uint16_t> events;  // each redisplays it

  CodeRef style;  // a style code
  std::string fontGroup;
  CodeRef fontStyle;         // a composite text; for reports, the text style
  uint8_t widthPercent = 0;  // of a character cell; 0 is 100
  int16_t minHeight = 0;

  // Windows
  CodeRef zOrder;
  CodeRef edge;
  CodeRef monitor;

  // Blocks
  CodeRef rowStyle;
  CodeRef framePen;
  CodeRef secondPen;
  CodeRef separatorPen;
  CodeRef alert;
  CodeRef sortImagePrefix;
  CodeRef outlineImagePrefix;
  CodeRef outlineLimit;
  CodeRef orderOperands;

  // Tickers
  CodeRef speed;

  // Reports and their parts
  uint16_t outputCount = 0;
  CodeRef output;
  std::string formatName;
  uint16_t rowsPerRecord = 0;
  std::vector<ObjectId> levels;  // the group levels of a record block
  uint16_t frameFlags = 0;
  uint16_t lineWidth = 0;
};

}  // namespace kiv
