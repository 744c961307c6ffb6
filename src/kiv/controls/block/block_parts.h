// A record block's definition, sorted into what it is made of.
#pragma once

#include "qz/program/object_def.h"

namespace kiv {

struct ColumnPart {
  ObjectPtr item;
  int segment = 0;
};

// The title or the footer. Several parts share their rows, and the first gives the style.
struct BandParts {
  std::vector<ObjectPtr> parts;
  std::vector<ObjectPtr> items;
  int rows = 0;

  explicit operator bool() const { return !parts.empty(); }
};

struct BlockParts {
  std::vector<ObjectPtr> segments;  // the block itself, then those nested in it
  std::vector<ColumnPart> columns;
  BandParts title;
  BandParts footer;
};

// Segments and columns past the grid's limits are left out, with a trace line.
BlockParts Parts_Of_Block(const ObjectPtr& block);

}  // namespace kiv
