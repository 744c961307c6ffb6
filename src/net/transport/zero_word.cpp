/*
 * Packs a packet as a 40-byte header, with its length and a mask bit for each 8-byte word, then
 * the nonzero words in order, so that decoding needs only the same walk over the bits.
 */
#include "net/transport/zero_word.h"

#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr size_t kWordSize = 8;
constexpr size_t kWordsInMask = 64;
constexpr size_t kMasksOffset = 8;
constexpr size_t kHeaderSize = 40;
// Four 64-bit masks fill the header from byte 8 up to 40, which covers 256 words.
constexpr size_t kLongestPacket = 2048;

// Each mask is big-endian.
size_t Mask_Byte(size_t word) {
  // Word 0 is bit 0 of byte 15, word 9 is bit 1 of byte 14.
  return kMasksOffset + word / kWordsInMask * kWordSize + 7 - word % kWordsInMask / 8;
}

char Mask_Bit(size_t word) { return static_cast<char>(1 << word % 8); }

}  // namespace

bool Zero_Word_Encode(std::string_view packet, std::string& body) {
  if (packet.size() > kLongestPacket) return false;
  body.assign(kHeaderSize, '\0');
  Store(body.data(), static_cast<uint16_t>(packet.size()));
  for (size_t word = 0; word * kWordSize < packet.size(); ++word) {
    const std::string_view bytes = packet.substr(word * kWordSize, kWordSize);
    if (bytes.find_first_not_of('\0') == std::string_view::npos) continue;
    body[Mask_Byte(word)] |= Mask_Bit(word);
    body.append(bytes).append(kWordSize - bytes.size(), '\0');
  }
  return true;
}

bool Zero_Word_Decode(std::string_view body, std::string& packet) {
  ByteReader reader(body);
  const size_t length = reader.U16();
  // Both checks keep the mask lookups below inside the body.
  if (!reader.Seek(kHeaderSize).Ok() || length > kLongestPacket) return false;
  packet.clear();
  for (size_t word = 0; word * kWordSize < length; ++word) {
    if (body[Mask_Byte(word)] & Mask_Bit(word)) {
      packet += reader.Bytes(kWordSize);
    } else {
      packet.append(kWordSize, '\0');
    }
  }
  // Cuts the zeros that filled up the last word.
  packet.resize(length);
  return reader.Ok();
}

}  // namespace kiv
