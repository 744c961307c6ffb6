// The stored form of a numeric text item. Private to the value layer.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/values/item_desc.h"
#include "qz/values/number_text.h"

namespace kiv {

// The bytes of `out` that belong to the item.
inline std::span<char> Item_Bytes(std::span<char> out, const ItemDesc& item) {
  return out.size() > item.length ? out.first(item.length) : out;
}

// Writes the number with the item's digits, decimals, sign and alignment: 0, 1002 or 1007.
RuntimeError Fit_Number(std::span<char> out, const NumberParts& number, const ItemDesc& item);

// Fit_Number, then the item's rules for showing a zero.
RuntimeError Store_Number(std::span<char> out, const NumberParts& number, const ItemDesc& item);

// Where the point belongs in the stored text of an item that has an implied one.
std::size_t Implied_Point_Position(std::string_view stored, const ItemDesc& item);

}  // namespace kiv
