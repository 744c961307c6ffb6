// The shape of a file set: its records, its indexes and the fields that it was created with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::isam {

// How the bytes of a segment are ordered.
enum class SegmentMode : uint8_t {
  Bytes = 0,
  Unsigned = 1,  // a little-endian integer
  UpperCase = 2,
  Serial = 3,  // four bytes that the engine fills in when the record is added
  SignedText = 6,
  Real = 9,  // a float or a double, by its length
};

struct Segment {
  uint16_t offset = 0;
  uint16_t length = 0;
  SegmentMode mode = SegmentMode::Bytes;
  bool descending = false;
};

inline constexpr uint16_t kSerialLength = 4;

struct Index {
  std::vector<Segment> segments;
  bool allowsDuplicates = false;  // they come in the order in which they were added
  uint8_t keyType = 0;            // stored, and of no effect

  static Index BySerial(uint16_t offset) {
    return {{{offset, kSerialLength, SegmentMode::Serial}}};
  }

  bool IsBySerial() const {
    return segments.size() == 1 && segments[0].mode == SegmentMode::Serial;
  }

  // The sum of the segments' lengths.
  size_t ValueLength() const;
};

struct Definition {
  uint16_t recordLength = 0;  // of variable-length records, the least length
  bool variableLength = false;
  std::vector<Index> indexes;  // numbered from 1

  // Where records hold their serial, when they do.
  std::optional<size_t> SerialOffset() const;
};

struct Field {
  std::string name;
  uint16_t type = 0;
  uint32_t length = 0;

  bool operator==(const Field&) const = default;
};

using FieldTable = std::vector<Field>;

// The stored forms. Decoding gives nothing for bytes that are cut short or make no sense.
std::string Encode(const Definition& definition);
std::string Encode(const FieldTable& fields);
std::optional<Definition> Decode_Definition(std::string_view bytes);
std::optional<FieldTable> Decode_Field_Table(std::string_view bytes);

}  // namespace kiv::isam
