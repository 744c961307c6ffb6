// Declarations of variables, fields and parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qz/values/item_desc.h"

namespace kiv::builder {

struct Bounds {
  int16_t lower = 1;
  int16_t upper = 1;
};

// Each method answers a changed copy: Text("nombre", 20).Array(5).
struct Item {
  std::string name;
  ItemDesc desc;  // its offset, name and picture are settled when the item is placed
  std::string picture{};
  std::string over{};

  [[nodiscard]] Item Array(int count) const;
  [[nodiscard]] Item Array(const std::vector<Bounds>& dimensions) const;
  [[nodiscard]] Item Picture(std::string text) const;
  [[nodiscard]] Item DisplayFlags(uint16_t flags) const;
  [[nodiscard]] Item TypeFlags(uint16_t flags) const;
  [[nodiscard]] Item Id(uint16_t id) const;
  // Lays the item over an earlier one, `offset` bytes into it, instead of after the last.
  [[nodiscard]] Item Over(std::string earlier, uint32_t offset = 0) const;
};

using Items = std::vector<Item>;

Item Text(std::string name, uint32_t length);
Item Alphabetic(std::string name, uint32_t length);
Item Binary(std::string name, uint32_t length);  // a text that is never converted
Item Decimal(std::string name, int digits, int decimals = 0);
Item UnsignedDecimal(std::string name, int digits, int decimals = 0);
Item Byte(std::string name);
Item Int16(std::string name);
Item UInt16(std::string name);
Item Int32(std::string name);
Item UInt32(std::string name);
Item Float(std::string name);
Item Double(std::string name);
Item Date(std::string name);
Item Time(std::string name);
Item Position(std::string name);  // holds a record's position

}  // namespace kiv::builder
