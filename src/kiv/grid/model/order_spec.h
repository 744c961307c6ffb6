// The compiled orders of a segment: one entry for each column by which the user can sort it.
//
// specification   entry* 0
// entry           column, ['}'], ['|'], ['~'], (column, ['~'] | '{', column)*, 0x80
//
// A column is a signed byte that counts from 1; a negative one descends.
#pragma once

#include <string_view>
#include <vector>

#include "kiv/grid/model/cell.h"

namespace kiv {

struct SortKey {
  static constexpr int kLoadOrder = 126;  // the column of code 127

  int column = 0;
  bool descending = false;
  bool ignoresReverse = false;
};

struct OrderEntry {
  int column = 0;
  std::vector<SortKey> keys;
  int typeAheadColumn = kNoColumn;
  bool chosen = false;  // '}': the active one, whose segment leads an outline

  // Once an entry has one of these, all later ones do.
  bool descending = false;
  bool ordersByMergeKey = false;     // '|': an outline goes back to the order of its keys
  bool keepsMergeDirection = false;  // '~'
};

struct GridOrderSpec {
  std::vector<OrderEntry> entries;  // of an invalid one, those before the fault
  bool valid = true;
};

GridOrderSpec Parse_Order_Spec(std::string_view bytes, int columnCount);

}  // namespace kiv
