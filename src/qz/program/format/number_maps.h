// The five arrays that map a program's numbers to table indexes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bytes.h"
#include "qz/program/numbers.h"

namespace kiv {

class NumberMaps {
 public:
  NumberMaps();

  // 0 for a number outside its map.
  uint16_t Index(NumberKind kind, uint16_t number) const {
    const size_t entry = Entry(kind, number);
    const std::vector<uint16_t>& map = maps_[static_cast<size_t>(kind)];
    return entry < map.size() ? map[entry] : 0;
  }
  // Throws std::out_of_range for a number outside its map.
  void Set(NumberKind kind, uint16_t number, uint16_t index);

  void Read(ByteReader& file);
  void Write(ByteWriter& file) const;

 private:
  static size_t Entry(NumberKind kind, size_t number) {
    return kind == NumberKind::Group ? number - kGroupBase : number;
  }

  std::array<std::vector<uint16_t>, 5> maps_;
};

}  // namespace kiv
