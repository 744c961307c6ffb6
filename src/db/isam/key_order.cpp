#include "db/isam/key_order.h"

#include <algorithm>
#include <span>

namespace kiv::isam {
namespace {

using KeyBytes = std::span<unsigned char>;

constexpr unsigned char kSignBit = 0x80;

void Invert(KeyBytes bytes) {
  for (unsigned char& byte : bytes) byte = ~byte;
}

// Stored keys depend on this table, so it is the engine's own and must never change.
unsigned char Upper_Case(unsigned char letter) {
  constexpr unsigned char kFirstAccented = 0xE0;
  constexpr unsigned char kLastAccented = 0xFE;
  constexpr unsigned char kDivisionSign = 0xF7;
  const bool isPlain = letter >= 'a' && letter <= 'z';
  const bool isAccented =
      letter >= kFirstAccented && letter <= kLastAccented && letter != kDivisionSign;
  return isPlain || isAccented ? letter - ('a' - 'A') : letter;
}

// The minus sign moves below every other first byte, and behind it larger digits come first.
void Order_Signed_Text(KeyBytes text) {
  if (text[0] == '-') {
    Invert(text);
    text[0] = 0;
  } else if (text[0] < '-') {
    ++text[0];
  }
}

// With the sign bit turned over, IEEE numbers order as big-endian integers, the negative ones
// backwards.
void Order_Real(KeyBytes number) {
  std::ranges::reverse(number);
  const bool isMinusZero =
      number[0] == kSignBit &&
      std::ranges::all_of(number.subspan(1), [](auto byte) { return byte == 0; });
  if ((number[0] & kSignBit) != 0 && !isMinusZero) {
    Invert(number);
  } else {
    number[0] |= kSignBit;
  }
}

bool Is_Binary(SegmentMode mode) {
  return mode == SegmentMode::Unsigned || mode == SegmentMode::Serial || mode == SegmentMode::Real;
}

// Appends `value`, filled with zeros to `length`, in the order of the segment.
void Append_Segment(std::string& key, const Segment& segment, std::string_view value,
                    size_t length) {
  if (length == 0) return;
  const size_t start = key.size();
  key.append(value).resize(start + length);
  const KeyBytes bytes(reinterpret_cast<unsigned char*>(key.data()) + start, length);
  switch (segment.mode) {
    case SegmentMode::Bytes: break;
    case SegmentMode::Unsigned:
    case SegmentMode::Serial: std::ranges::reverse(bytes); break;
    case SegmentMode::UpperCase: std::ranges::transform(bytes, bytes.begin(), Upper_Case); break;
    case SegmentMode::SignedText: Order_Signed_Text(bytes); break;
    case SegmentMode::Real: Order_Real(bytes); break;
  }
  if (segment.descending) Invert(bytes);
}

}  // namespace

std::string Key_Of_Record(const Index& index, std::string_view record, uint32_t serial) {
  if (index.IsBySerial()) return Key_Of_Serial(serial);
  std::string key;
  for (const Segment& segment : index.segments) {
    const size_t offset = std::min<size_t>(segment.offset, record.size());
    Append_Segment(key, segment, record.substr(offset, segment.length), segment.length);
  }
  if (index.allowsDuplicates) key += Key_Of_Serial(serial);
  return key;
}

std::string Bounding_Key(const Index& index, std::string_view prefix, Bound bound) {
  std::string key;
  for (const Segment& segment : index.segments) {
    if (prefix.empty()) break;
    const std::string_view value = prefix.substr(0, segment.length);
    prefix.remove_prefix(value.size());
    // The first bytes of a binary number are its least significant: they bound nothing by
    // themselves.
    Append_Segment(key, segment, value, Is_Binary(segment.mode) ? segment.length : value.size());
  }
  key.resize(index.ValueLength() + (index.allowsDuplicates ? kSerialLength : 0),
             bound == Bound::Low ? '\0' : '\xFF');
  return key;
}

std::string Key_Of_Serial(uint32_t serial) {
  std::string key(kSerialLength, '\0');
  for (auto byte = key.rbegin(); byte != key.rend(); ++byte, serial >>= 8)
    *byte = static_cast<char>(serial);
  return key;
}

uint32_t Serial_Of_Key(std::string_view key) {
  uint32_t serial = 0;
  for (const unsigned char byte : key.substr(0, kSerialLength)) serial = serial << 8 | byte;
  return serial;
}

}  // namespace kiv::isam
