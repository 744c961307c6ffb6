#include "net/transport/frame.h"

#include <algorithm>

#include "net/security/envelope.h"
#include "net/transport/bsd_compress.h"
#include "net/transport/stream_codecs.h"
#include "net/transport/zero_word.h"
#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr size_t kMagicSize = 4;

struct FrameKind {
  std::string_view magic;
  Codec codec;
  bool sealed;
};

constexpr FrameKind kFrameKinds[] = {
    {"QXCP", Codec::Plain, false},
    {"QXCE", Codec::Plain, true},
    {"QXBC", Codec::Bsd, false},
    {"QXBE", Codec::Bsd, true},
    {"QXNC", Codec::BsdNotCompressed, false},
    {"QXNE", Codec::BsdNotCompressed, true},
    {"QXRC", Codec::ZeroWord, false},
    {"QXRE", Codec::ZeroWord, true},
    {"QXLZ", Codec::Lz4, false},
    {"QXZB", Codec::Deflate, false},
};

std::string_view Magic_Of(Codec codec, bool sealed) {
  return std::ranges::find_if(
             kFrameKinds,
             [&](const FrameKind& kind) { return kind.codec == codec && kind.sealed == sealed; })
      ->magic;
}

// Coders are large and most links use one or none.
template <typename Coder>
Coder& On_First_Use(std::unique_ptr<Coder>& coder) {
  if (!coder) coder = std::make_unique<Coder>();
  return *coder;
}

}  // namespace

CompressionMode Compression_Mode_Of(int number) {
  switch (number) {
    case 2: return CompressionMode::ZeroWord;
    case 4: return CompressionMode::Lz4;
    case 5: return CompressionMode::Deflate;
    default: return CompressionMode::Bsd;
  }
}

std::optional<NetFrame> NetFrame::ParseHeader(std::string_view bytes) {
  ByteReader reader(bytes);
  const auto* kind = std::ranges::find(kFrameKinds, reader.Bytes(kMagicSize), &FrameKind::magic);
  const size_t length = reader.U16();
  if (!reader.Ok() || kind == std::end(kFrameKinds)) return std::nullopt;
  return NetFrame{kind->codec, kind->sealed, length};
}

FrameEncoder::FrameEncoder(CompressionMode mode, bool sealed) : mode_(mode), sealed_(sealed) {}
FrameEncoder::~FrameEncoder() = default;

size_t FrameEncoder::FrameBound(size_t packetLength) const {
  const bool mayGrow = (mode_ == CompressionMode::Lz4 || mode_ == CompressionMode::Deflate) &&
                       packetLength <= kLongestCodedPacket;
  return kFrameHeaderSize +
         (mayGrow ? Stream_Codec_Bound(packetLength) : packetLength + Seal_Overhead);
}

bool FrameEncoder::Encode(std::string_view packet, std::string& output) {
  const std::optional<Codec> codec = Compress(packet);
  if (!codec) return false;
  const bool asItIs = codec == Codec::Plain || codec == Codec::BsdNotCompressed;
  const bool sealed = sealed_ && !packet.empty() && codec != Codec::Lz4 && codec != Codec::Deflate;

  const size_t start = output.size();
  const size_t bodyStart = start + kFrameHeaderSize;
  output += Magic_Of(*codec, sealed);
  output.resize(bodyStart);
  output += asItIs ? packet : body_;
  if (sealed) SealMessage(0, output, EnvelopeType::Frame, bodyStart);
  Store(&output[start + kMagicSize], static_cast<uint16_t>(output.size() - bodyStart));
  return true;
}

std::optional<Codec> FrameEncoder::Compress(std::string_view packet) {
  if (packet.empty() || packet.size() > kLongestCodedPacket) return Codec::Plain;
  switch (mode_) {
    case CompressionMode::Off: return Codec::Plain;
    case CompressionMode::Bsd:
      On_First_Use(bsd_).Compress(packet, body_);
      return body_.size() > packet.size() ? Codec::BsdNotCompressed : Codec::Bsd;
    case CompressionMode::ZeroWord:
      return Zero_Word_Encode(packet, body_) && body_.size() <= packet.size() ? Codec::ZeroWord
                                                                              : Codec::Plain;
    case CompressionMode::Lz4:
      if (On_First_Use(lz4_).Encode(packet, body_)) return Codec::Lz4;
      break;
    case CompressionMode::Deflate:
      if (On_First_Use(deflater_).Encode(packet, body_)) return Codec::Deflate;
      break;
  }
  return std::nullopt;
}

FrameDecoder::FrameDecoder() = default;
FrameDecoder::~FrameDecoder() = default;

FrameDecoder::Result FrameDecoder::Decode(const NetFrame& frame, std::string_view body,
                                          std::string& packet) {
  if (frame.sealed) {
    peerSeals_ = true;
    opened_ = body;
    if (!OpenMessage(opened_, EnvelopeType::Frame, 0) || opened_.empty()) return Result::Broken;
    body = opened_;
  } else if (peerSeals_ && frame.codec == Codec::Plain) {
    return Result::NotSealed;
  }
  return Expand(frame.codec, body, packet) ? Result::Packet : Result::Broken;
}

bool FrameDecoder::Expand(Codec codec, std::string_view body, std::string& packet) {
  switch (codec) {
    case Codec::Plain: packet = body; return true;
    case Codec::BsdNotCompressed:
      On_First_Use(bsd_).Compress(body, packet);  // only for the dictionary's sake
      packet = body;
      return true;
    case Codec::Bsd: return On_First_Use(bsd_).Decompress(body, kLongestCodedPacket, packet);
    case Codec::ZeroWord: return Zero_Word_Decode(body, packet);
    case Codec::Lz4: return On_First_Use(lz4_).Decode(body, packet);
    case Codec::Deflate: return On_First_Use(inflater_).Decode(body, packet);
  }
  return false;
}

}  // namespace kiv
