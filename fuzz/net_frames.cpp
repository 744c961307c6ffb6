// A link's frames: any bodies under any codec, and the round trip of any packets.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/transport/frame.h"
#include "platform/bytes.h"

namespace {

using namespace kiv;

// Cuts the input into pieces and uses them twice: as frame bodies for a decoder, and as packets
// that an encoder frames and a second decoder must give back unchanged. Within each pass the same
// coder objects serve all pieces, so state carried from one frame to the next is exercised too.
constexpr int kCodecs = 6;
constexpr int kModes = 5;
constexpr uint8_t kSealedBit = 0x80;

// The bytes are a view into the fuzzer's input, which must outlive the pieces.
struct Piece {
  uint8_t selector;
  std::string_view bytes;
};

std::vector<Piece> Pieces_Of(ByteReader input) {
  std::vector<Piece> pieces;
  while (!input.AtEnd()) {
    const uint8_t selector = input.U8();
    const size_t length = input.U16();
    // A length beyond the end is cut to what remains: 500 with 20 bytes left takes 20.
    const std::string_view bytes = input.Bytes(std::min(length, input.Remaining()));
    if (!bytes.empty()) pieces.push_back({selector, bytes.substr(0, kLongestFrameBody)});
  }
  return pieces;
}

void Decode_As_Bodies(const std::vector<Piece>& pieces) {
  FrameDecoder decoder;
  std::string packet;
  for (const auto& [selector, body] : pieces) {
    // Selector 0x83 is 131, which gives codec 5 with the sealed bit set.
    const NetFrame frame{static_cast<Codec>(selector % kCodecs), (selector & kSealedBit) != 0};
    if (decoder.Decode(frame, body, packet) != FrameDecoder::Result::Packet) return;
    if (packet.size() > kLongestFrameBody) std::abort();
  }
}

void Send_As_Packets(uint8_t selector, const std::vector<Piece>& pieces) {
  FrameEncoder encoder(static_cast<CompressionMode>(selector % kModes),
                       (selector & kSealedBit) != 0);
  FrameDecoder decoder;
  for (const Piece& piece : pieces) {
    std::string frame;
    std::string packet;
    if (!encoder.Encode(piece.bytes, frame) ||
        frame.size() > encoder.FrameBound(piece.bytes.size())) {
      std::abort();
    }
    // Frames are decoded in the order they were encoded, one by one, because both sides may carry
    // state between them.
    decoder.Decode(NetFrame::ParseHeader(frame).value(), frame.substr(kFrameHeaderSize), packet);
    if (packet != piece.bytes) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input({reinterpret_cast<const char*>(data), size});
  NetFrame::ParseHeader(input.All());
  const uint8_t selector = input.U8();
  const std::vector<Piece> pieces = Pieces_Of(input);
  Decode_As_Bodies(pieces);
  Send_As_Packets(selector, pieces);
  return 0;
}
