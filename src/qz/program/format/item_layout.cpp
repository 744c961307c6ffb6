/*
 * Places an item's description in a record and works out whether the item, with all the elements
 * of its array, stays inside its buffer. Item_End does the arithmetic, and the fit checks and
 * Decode_Variable rest on it.
 */
#include "qz/program/format/item_layout.h"

#include <algorithm>
#include <limits>

#include "qz/program/format/records.h"

namespace kiv {

void Describe(Layout& at, ItemDesc& item) {
  uint16_t typeWord = item.TypeWord();
  at.Number(0, item.id);
  at.Number(2, typeWord);
  at.Number(4, item.displayFlags);
  at.Number(8, item.offset);
  at.Number(12, item.length);
  at.Number(16, item.digits);
  at.Number(17, item.decimals);
  for (size_t i = 0; i < kMaxDimensions; ++i) {
    // Lower bounds fill one row and upper bounds the next: counting from 0, dimension 1 uses
    // offsets 22 and 28.
    at.Number(20 + 2 * i, item.lowerBounds[i]);
    at.Number(26 + 2 * i, item.upperBounds[i]);
  }
  at.Text(32, item.name);
  at.Text(40, item.picture);
  at.Next(48);
  item.SetTypeWord(typeWord);
}

std::optional<uint64_t> Item_End(const ItemDesc& item) {
  if (!Is_Valid_Type(item.type) || item.length < Type_Size(item.type)) return std::nullopt;
  int64_t elements = 1;
  for (int i = 0; i < item.DimensionCount(); ++i) {
    elements *= item.upperBounds[i] - item.lowerBounds[i] + 1;
    // Testing after each dimension keeps the product small and stops two reversed pairs of bounds
    // from cancelling into a positive count.
    if (elements < 1 || elements > std::numeric_limits<uint16_t>::max()) return std::nullopt;
  }
  // Bounds 1 to 10 and 0 to 4 make 50 elements; at offset 100 with length 8, the end is 500.
  return item.offset + static_cast<uint64_t>(elements) * item.length;
}

bool Item_Fits(const ItemDesc& item, size_t size) {
  const auto end = Item_End(item);
  return end && *end <= size;
}

bool Items_Fit(std::span<const ItemDesc> items, size_t size) {
  return std::ranges::all_of(items, [size](const ItemDesc& item) { return Item_Fits(item, size); });
}

std::optional<ItemDesc> Decode_Variable(const Record& record, size_t areaSize,
                                        DecodeBudget& budget) {
  auto item = Layout::Decode<ItemDesc>(record, budget);
  return item && Item_Fits(*item, areaSize) ? item : std::nullopt;
}

Record Encode_Variable(const ItemDesc& item) { return Layout::Encode(item); }

}  // namespace kiv
