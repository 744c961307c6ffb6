// BSD-Compress (RFC 1977) with 12-bit codes, as a bare code stream for each packet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// The dictionary of one direction of one link. Both ends must see every packet, in order: the
// receiver passes a packet that travelled uncompressed through Compress() to keep in step.
class BsdCompress {
 public:
  // Replaces `codes` by the code stream of a packet that is not empty.
  void Compress(std::string_view packet, std::string& codes);

  // Replaces `packet`. False for a broken stream or one that expands past `limit`, after which the
  // dictionary is useless.
  bool Decompress(std::string_view codes, size_t limit, std::string& packet);

 private:
  using Code = uint16_t;

  static constexpr Code kClear = 256;
  static constexpr Code kLargestCode = 4095;
  static constexpr int kFirstWidth = 9;
  static constexpr size_t kHashSize = 5003;
  static constexpr uint32_t kCheckGap = 10000;

  // The string of `prefix` followed by `last`.
  struct Entry {
    Code prefix = 0;
    uint8_t last = 0;
  };

  bool IsFull() const { return lastCode_ == kLargestCode; }
  Code& SlotOf(Code prefix, uint8_t last);
  void Add(Code prefix, uint8_t last);
  void WidenWhenExhausted();
  void AppendString(Code code, std::string& packet) const;
  bool ClearWhenRatioFalls();

  std::array<Entry, kLargestCode + 1> entries_{};
  std::array<Code, kHashSize> slots_{};  // 0 is free
  Code lastCode_ = kClear;
  int width_ = kFirstWidth;
  uint32_t plainBytes_ = 0;
  uint32_t codedBytes_ = 0;
  uint32_t nextCheck_ = kCheckGap;
  uint32_t ratio_ = 0;
};

}  // namespace kiv
