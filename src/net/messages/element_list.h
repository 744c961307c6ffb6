#pragma once

#include <cstddef>
#include <string_view>

#include "qz/interpreter/value.h"

namespace kiv {

// The used start of an array: its elements before the first that begins with a blank or a zero.
struct ElementList {
  explicit ElementList(const Value& array);

  size_t Count() const { return bytes.size() / width; }
  std::string_view operator[](size_t index) const { return bytes.substr(index * width, width); }

  size_t width;
  std::string_view bytes;  // in the array
};

}  // namespace kiv
