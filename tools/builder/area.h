// Gives items their places in a record or a variable area.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "builder/item.h"

namespace kiv::builder {

// Keeps the texts that descriptors point to, in Windows-1252.
class TextPool {
 public:
  std::string_view Keep(std::string_view utf8);

 private:
  std::deque<std::string> texts_;
};

class Area {
 public:
  explicit Area(TextPool& texts, uint32_t start = 0) : texts_(&texts), size_(start) {}

  ItemDesc Place(const Item& item);

  const std::vector<ItemDesc>& Placed() const { return items_; }
  uint32_t Size() const { return size_; }

 private:
  TextPool* texts_;
  std::vector<ItemDesc> items_;
  uint32_t size_;
};

// The number, from 1, of the item with this name; 0 when there is none.
uint16_t Find_Item_Number(const std::vector<ItemDesc>& items, std::string_view name);
// The same for a name that must be there.
uint16_t Item_Number(const std::vector<ItemDesc>& items, std::string_view name);

}  // namespace kiv::builder
