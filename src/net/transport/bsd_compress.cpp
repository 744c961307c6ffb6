#include "net/transport/bsd_compress.h"

#include <algorithm>
#include <optional>

namespace kiv {
namespace {

// Ratios are kept in 256ths.
constexpr uint32_t kRatioOne = 256;
constexpr uint32_t kLargestCount = 0x7FFFFFFF / kRatioOne;

// Codes travel high bit first.
class CodeWriter {
 public:
  explicit CodeWriter(std::string& bytes) : bytes_(bytes) { bytes_.clear(); }

  void Write(uint32_t code, int width) {
    bits_ = bits_ << width | code;
    for (count_ += width; count_ >= 8; count_ -= 8) {
      bytes_ += static_cast<char>(bits_ >> (count_ - 8));
    }
  }

  size_t Size() const { return bytes_.size() + (count_ > 0 ? 1 : 0); }

  void PadWithOnes() {
    if (count_ > 0) Write(0xFF >> count_, 8 - count_);
  }

 private:
  std::string& bytes_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

class CodeReader {
 public:
  explicit CodeReader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<uint16_t> Read(int width) {
    for (; count_ < width; count_ += 8) {
      if (bytes_.empty()) return std::nullopt;
      bits_ = bits_ << 8 | static_cast<uint8_t>(bytes_.front());
      bytes_.remove_prefix(1);
    }
    count_ -= width;
    return (bits_ >> count_) & ((1u << width) - 1);
  }

  bool AtEnd() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

}  // namespace

void BsdCompress::Compress(std::string_view packet, std::string& codes) {
  CodeWriter writer(codes);
  Code current = static_cast<uint8_t>(packet.front());
  for (const uint8_t byte : packet.substr(1)) {
    if (const Code longer = SlotOf(current, byte); longer != 0) {
      current = longer;
      continue;
    }
    writer.Write(current, width_);
    WidenWhenExhausted();
    Add(current, byte);
    current = byte;
  }
  writer.Write(current, width_);

  plainBytes_ += packet.size();
  codedBytes_ += writer.Size();
  const int widthBeforeClear = width_;
  if (ClearWhenRatioFalls()) writer.Write(kClear, widthBeforeClear);
  writer.PadWithOnes();
  WidenWhenExhausted();  // as the decoder will after the last code
}

bool BsdCompress::Decompress(std::string_view codes, size_t limit, std::string& packet) {
  packet.clear();
  CodeReader reader(codes);
  std::optional<Code> previous;
  while (const std::optional<Code> code = reader.Read(width_)) {
    if (*code == kClear) {
      *this = BsdCompress();
      return reader.AtEnd() && !packet.empty();
    }
    const size_t start = packet.size();
    if (*code <= lastCode_) {
      AppendString(*code, packet);
    } else if (previous && *code == lastCode_ + 1) {
      // The code that is being defined: the previous string and its own first byte.
      AppendString(*previous, packet);
      packet += packet[start];
    } else {
      return false;
    }
    if (packet.size() > limit) return false;
    if (previous) {
      Add(*previous, packet[start]);
      WidenWhenExhausted();
    }
    previous = code;
  }
  plainBytes_ += packet.size();
  codedBytes_ += codes.size();
  ClearWhenRatioFalls();
  return !packet.empty();
}

// The slot that holds the string's code, or the free one where it belongs.
BsdCompress::Code& BsdCompress::SlotOf(Code prefix, uint8_t last) {
  size_t index = (size_t{last} << 4) ^ prefix;
  const size_t step = index == 0 ? 1 : index;
  while (slots_[index] != 0) {
    const Entry& entry = entries_[slots_[index]];
    if (entry.prefix == prefix && entry.last == last) break;
    index = (index + step) % kHashSize;
  }
  return slots_[index];
}

void BsdCompress::Add(Code prefix, uint8_t last) {
  if (IsFull()) return;
  Code& slot = SlotOf(prefix, last);
  slot = ++lastCode_;
  entries_[lastCode_] = {prefix, last};
}

void BsdCompress::WidenWhenExhausted() {
  if (!IsFull() && lastCode_ >= (1 << width_) - 1) ++width_;
}

void BsdCompress::AppendString(Code code, std::string& packet) const {
  const size_t start = packet.size();
  for (; code > kClear; code = entries_[code].prefix) {
    packet += static_cast<char>(entries_[code].last);
  }
  packet += static_cast<char>(code);
  std::reverse(packet.begin() + static_cast<ptrdiff_t>(start), packet.end());
}

bool BsdCompress::ClearWhenRatioFalls() {
  if (plainBytes_ < nextCheck_) return false;
  if (plainBytes_ >= kLargestCount || codedBytes_ >= kLargestCount) {
    plainBytes_ -= plainBytes_ / 4;
    codedBytes_ -= codedBytes_ / 4;
  }
  nextCheck_ = plainBytes_ + kCheckGap;
  if (!IsFull()) return false;

  const uint32_t ratio = plainBytes_ * kRatioOne / std::max(codedBytes_, 1u);
  if (ratio < ratio_ || ratio < kRatioOne) {
    *this = BsdCompress();
    return true;
  }
  ratio_ = ratio;
  return false;
}

}  // namespace kiv
