/*
 * Lays items out one after another, or over an earlier one, and finds them by name or by their
 * number from 1.
 */
#include "builder/area.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/code_page.h"
#include "qz/program/format/item_layout.h"

namespace kiv::builder {

std::string_view TextPool::Keep(std::string_view utf8) {
  // A deque does not move its elements when it grows at the end, so views handed out earlier stay
  // valid as long as the pool lives.
  return utf8.empty() ? std::string_view() : texts_.emplace_back(From_Utf8(utf8));
}

ItemDesc Area::Place(const Item& item) {
  ItemDesc desc = item.desc;
  desc.name = texts_->Keep(item.name);
  desc.picture = texts_->Keep(item.picture);
  // Over an item at 10, an offset of 2 gives 12; that item must already be placed. Without one,
  // the item goes at the end and its own offset is ignored.
  desc.offset =
      item.over.empty() ? size_ : desc.offset + items_[Item_Number(items_, item.over) - 1].offset;
  const auto end = Item_End(desc);
  if (!end) throw std::logic_error(fmt::format("'{}' has a bad type, length or bounds", item.name));
  // An item that lies within earlier ones does not make the area larger.
  size_ = std::max(size_, static_cast<uint32_t>(*end));
  return items_.emplace_back(desc);
}

uint16_t Find_Item_Number(const std::vector<ItemDesc>& items, std::string_view name) {
  const auto found = std::ranges::find(items, From_Utf8(name), &ItemDesc::name);
  // With duplicate names, the first one placed is found.
  return found != items.end() ? static_cast<uint16_t>(found - items.begin() + 1) : 0;
}

uint16_t Item_Number(const std::vector<ItemDesc>& items, std::string_view name) {
  const uint16_t number = Find_Item_Number(items, name);
  if (number == 0) throw std::logic_error(fmt::format("nothing is called '{}'", name));
  return number;
}

}  // namespace kiv::builder
