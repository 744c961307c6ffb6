// The LZ4 and deflate streams of one direction of one link. Each call replaces its last argument
// and returns false when the stream is broken.
#pragma once

#include <lz4.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kiv {

// No coder takes or gives a longer packet.
inline constexpr size_t kLongestCodedPacket = 5000;

// The recent packets, which are the dictionary. Both ends wrap at the same places.
class Lz4Ring {
 public:
  char* Position() { return bytes_.data() + used_; }
  void Advance(size_t count) { used_ = used_ + count > kWrapAfter ? 0 : used_ + count; }

 private:
  static constexpr size_t kSize = 81920;
  static constexpr size_t kWrapAfter = 76800;
  static_assert(kWrapAfter + kLongestCodedPacket <= kSize);

  std::array<char, kSize> bytes_{};
  size_t used_ = 0;
};

class Lz4Encoder {
 public:
  Lz4Encoder();
  bool Encode(std::string_view packet, std::string& body);

 private:
  LZ4_stream_t stream_;
  Lz4Ring ring_;
};

class Lz4Decoder {
 public:
  bool Decode(std::string_view body, std::string& packet);

 private:
  LZ4_streamDecode_t stream_{};
  Lz4Ring ring_;
};

class Deflater {
 public:
  Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater();
  bool Encode(std::string_view packet, std::string& body);

 private:
  z_stream stream_{};
};

class Inflater {
 public:
  Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater();
  bool Decode(std::string_view body, std::string& packet);

 private:
  z_stream stream_{};
};

// The most that either encoder makes of a packet.
constexpr size_t Stream_Codec_Bound(size_t length) { return length + length / 8 + 32; }

}  // namespace kiv
