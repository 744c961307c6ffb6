/*
 * Works out the width, at least 1 so that the loop advances and Count can divide, and keeps whole
 * elements only.
 */
#include "net/messages/element_list.h"

#include <algorithm>

namespace kiv {

ElementList::ElementList(const Value& array)
    : width(std::max<size_t>(std::min<size_t>(array.desc.length, array.bytes.size()), 1)),
      bytes(array.bytes) {
  size_t used = 0;
  while (used + width <= bytes.size() && bytes[used] != ' ' && bytes[used] != '\0') used += width;
  bytes = bytes.substr(0, used);
}

}  // namespace kiv
