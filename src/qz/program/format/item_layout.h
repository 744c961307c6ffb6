// The stored ItemDesc, which views, procedures and the variable tables share.
#pragma once

#include <span>

#include "qz/program/format/layout.h"
#include "qz/values/item_desc.h"

namespace kiv {

void Describe(Layout& at, ItemDesc& item);

// The offset after its last element; nothing when its type, length or bounds make no sense.
std::optional<uint64_t> Item_End(const ItemDesc& item);

// Whether the item makes sense and all its elements lie in the first `size` bytes of its buffer.
bool Item_Fits(const ItemDesc& item, size_t size);
bool Items_Fit(std::span<const ItemDesc> items, size_t size);

}  // namespace kiv
