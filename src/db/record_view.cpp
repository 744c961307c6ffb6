/*
 * Fills view buffers and builds key values, both to a fixed length however short the input.
 */
#include "db/record_view.h"

#include <algorithm>
#include <cstring>

namespace kiv {

void RecordView::Assign(std::string_view bytes) const {
  const size_t length = std::min(bytes.size(), record.size());
  // memmove, since `bytes` may lie in this same buffer.
  if (length > 0) std::memmove(record.data(), bytes.data(), length);
  std::ranges::fill(record.subspan(length), '\0');
}

std::string Key_Value_Of(const KeyDef& key, std::string_view record) {
  std::string value;
  for (const KeySegment& segment : key.segments) {
    const size_t end = value.size() + segment.length;
    if (segment.offset < record.size()) value += record.substr(segment.offset, segment.length);
    // A segment of 4 at offset 8 of a 10-byte record gives 2 bytes and 2 zeros.
    value.resize(end);
  }
  return value;
}

}  // namespace kiv
