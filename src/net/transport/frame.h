// Frames: how packets travel on a link's byte stream. See docs/protocol.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

class BsdCompress;
class Deflater;
class Inflater;
class Lz4Decoder;
class Lz4Encoder;

inline constexpr size_t kFrameHeaderSize = 6;
inline constexpr size_t kLongestFrameBody = 40000;

enum class Codec : uint8_t { Plain, Bsd, BsdNotCompressed, ZeroWord, Lz4, Deflate };

enum class CompressionMode { Off, Bsd, ZeroWord, Lz4, Deflate };

// The mode that a number in QZCOMPRESS names.
CompressionMode Compression_Mode_Of(int number);

struct NetFrame {
  Codec codec = Codec::Plain;
  bool sealed = false;
  size_t bodyLength = 0;  // 0 is a keep-alive

  // The header at the start of `bytes`; nothing when it is incomplete or its magic is unknown.
  static std::optional<NetFrame> ParseHeader(std::string_view bytes);
};

// The sending half of a link. Its coders remember earlier packets, so every frame must be sent.
class FrameEncoder {
 public:
  FrameEncoder(CompressionMode mode, bool sealed);
  ~FrameEncoder();

  // No frame for a packet of this length is longer.
  size_t FrameBound(size_t packetLength) const;

  // Appends the packet's frame; an empty packet gives a keep-alive. False when a coder failed.
  bool Encode(std::string_view packet, std::string& output);

 private:
  std::optional<Codec> Compress(std::string_view packet);

  CompressionMode mode_;
  bool sealed_;
  std::string body_;
  std::unique_ptr<BsdCompress> bsd_;
  std::unique_ptr<Lz4Encoder> lz4_;
  std::unique_ptr<Deflater> deflater_;
};

// The receiving half. It takes any codec, whatever this side sends.
class FrameDecoder {
 public:
  enum class Result { Packet, Broken, NotSealed };

  FrameDecoder();
  ~FrameDecoder();

  // Decodes a body that is not empty. NotSealed is a plain frame from a peer that has sealed
  // before. After anything but Packet the link must be closed.
  Result Decode(const NetFrame& frame, std::string_view body, std::string& packet);

 private:
  bool Expand(Codec codec, std::string_view body, std::string& packet);

  bool peerSeals_ = false;
  std::string opened_;
  std::unique_ptr<BsdCompress> bsd_;
  std::unique_ptr<Lz4Decoder> lz4_;
  std::unique_ptr<Inflater> inflater_;
};

}  // namespace kiv
