/*
 * Turns packets into link bodies and back, with LZ4 or with deflate. Each coder keeps its stream
 * from one call to the next and refers back to earlier packets, so the far end must decode every
 * body once, in the order of encoding. An LZ4 body starts with a checksum of the plain packet,
 * while both deflate directions share Run_Stream.
 */
#include "net/transport/stream_codecs.h"

#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr size_t kCrcSize = 4;
constexpr int kDefaultAcceleration = 1;

// CRC-32 without its final inversion.
uint32_t Packet_Crc(std::string_view packet) {
  return ~static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(packet.data()), packet.size()));
}

// Runs one call of the stream over all of `input`. It must leave some of `room` unused, or more
// might have been waiting.
bool Run_Stream(z_stream& stream, int (*call)(z_streamp, int), int flush, std::string_view input,
                size_t room, std::string& output) {
  output.resize(room);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = input.size();
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = output.size();
  const int result = call(&stream, flush);
  output.resize(room - stream.avail_out);
  // Inflate gets 5001 bytes of room: a packet of 5000 leaves one unused and passes, one of 5001
  // leaves none and fails.
  return result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
}

}  // namespace

Lz4Encoder::Lz4Encoder() { LZ4_initStream(&stream_, sizeof stream_); }

bool Lz4Encoder::Encode(std::string_view packet, std::string& body) {
  // LZ4 finds its matches in the earlier packets where they lie, so the packet is compressed from
  // the ring and not from the caller's memory. It must not exceed kLongestCodedPacket, the room
  // kept behind the wrap mark.
  packet.copy(ring_.Position(), packet.size());
  body.resize(Stream_Codec_Bound(packet.size()));
  Store(body.data(), Packet_Crc(packet));
  const int size = LZ4_compress_fast_continue(
      &stream_, ring_.Position(), body.data() + kCrcSize, static_cast<int>(packet.size()),
      static_cast<int>(body.size() - kCrcSize), kDefaultAcceleration);
  ring_.Advance(packet.size());
  body.resize(kCrcSize + size);
  return size > 0;
}

bool Lz4Decoder::Decode(std::string_view body, std::string& packet) {
  ByteReader reader(body);
  const uint32_t crc = reader.U32();
  const std::string_view block = reader.Rest();
  if (block.empty()) return false;
  const int size =
      LZ4_decompress_safe_continue(&stream_, block.data(), ring_.Position(),
                                   static_cast<int>(block.size()), kLongestCodedPacket);
  if (size <= 0) return false;
  packet.assign(ring_.Position(), size);
  // Moves by the decoded length, which is what the encoder moved by; otherwise the two rings would
  // wrap at different packets.
  ring_.Advance(size);
  return Packet_Crc(packet) == crc;
}

// A stream that could not be set up fails its first call.
Deflater::Deflater() { deflateInit(&stream_, Z_BEST_SPEED); }
Deflater::~Deflater() { deflateEnd(&stream_); }

bool Deflater::Encode(std::string_view packet, std::string& body) {
  // The partial flush lets the peer decode this whole packet now, yet keeps the history for the
  // next one.
  return Run_Stream(stream_, deflate, Z_PARTIAL_FLUSH, packet, Stream_Codec_Bound(packet.size()),
                    body);
}

Inflater::Inflater() { inflateInit(&stream_); }
Inflater::~Inflater() { inflateEnd(&stream_); }

bool Inflater::Decode(std::string_view body, std::string& packet) {
  return Run_Stream(stream_, inflate, Z_SYNC_FLUSH, body, kLongestCodedPacket + 1, packet);
}

}  // namespace kiv
