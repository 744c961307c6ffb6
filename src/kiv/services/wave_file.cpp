/*
 * Turns the bytes of a WAV file into a wave of whole frames, and makes sine tones in the same
 * form. Parse_Wave finds the format and data chunks by their ids, in whatever order they stand,
 * and checks format, channels and rate before it divides by the frame size.
 */
#include "kiv/services/wave_file.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/bytes.h"
#include "qz/base/clock.h"

namespace kiv {
namespace {

constexpr uint16_t kWholeNumbers = 1;
constexpr uint16_t kFloats = 3;
constexpr uint16_t kExtensible = 0xFFFE;
constexpr size_t kExtensibleTagOffset = 24;

constexpr int kMostChannels = 32;
constexpr uint32_t kHighestRate = 384'000;

std::optional<std::string_view> Find_Chunk(std::string_view chunks, std::string_view wanted) {
  for (ByteReader reader(chunks); reader.Ok();) {
    const std::string_view id = reader.Bytes(wanted.size());
    const size_t size = reader.U32();
    // A chunk that claims more than the file holds is cut to what is left.
    const std::string_view contents = reader.Bytes(std::min(size, reader.Remaining()));
    if (reader.Ok() && id == wanted) return contents;
    // Chunks are padded to an even length: after 5 bytes, one more is skipped.
    reader.Skip(size % 2);
  }
  return std::nullopt;
}

std::optional<Wave::Sample> Sample_Kind(uint16_t tag, int bits) {
  if (tag == kFloats && bits == 32) return Wave::Sample::Float32;
  if (tag != kWholeNumbers) return std::nullopt;
  if (bits == 8) return Wave::Sample::Unsigned8;
  if (bits == 16) return Wave::Sample::Signed16;
  if (bits == 24 || bits == 32) return Wave::Sample::Signed32;
  return std::nullopt;
}

// The zero goes first, as the lowest byte: 01 02 03 becomes 00 01 02 03, the same sample times
// 256, at the same loudness. The length must be a multiple of 3, which the trimming in Parse_Wave
// ensures.
std::string Widened(std::string_view threeByteSamples) {
  ByteWriter wide;
  for (ByteReader reader(threeByteSamples); !reader.AtEnd();) wide.U8(0).Bytes(reader.Bytes(3));
  return wide.Take();
}

}  // namespace

std::optional<Wave> Parse_Wave(std::string_view file) {
  ByteReader header(file);
  const bool isRiff = header.Bytes(4) == "RIFF";
  header.Skip(sizeof(uint32_t));  // the size, which writers often get wrong
  if (!isRiff || header.Bytes(4) != "WAVE") return std::nullopt;
  const std::string_view chunks = header.Rest();

  ByteReader format(Find_Chunk(chunks, "fmt ").value_or(""));
  uint16_t tag = format.U16();
  const int channels = format.U16();
  const uint32_t rate = format.U32();
  format.Skip(sizeof(uint32_t) + sizeof(uint16_t));  // bytes a second, and a frame
  const int bits = format.U16();
  // The extensible format keeps the real tag further on in the chunk.
  if (tag == kExtensible) tag = format.Seek(kExtensibleTagOffset).U16();

  const auto sample = Sample_Kind(tag, bits);
  auto data = Find_Chunk(chunks, "data");
  if (!format.Ok() || !sample || !data) return std::nullopt;
  if (channels == 0 || channels > kMostChannels || rate == 0 || rate > kHighestRate)
    return std::nullopt;
  // Drops a frame begun but not finished: with two channels of 16 bits, 10 bytes become 8. The
  // checks above keep the divisor from being zero.
  data->remove_suffix(data->size() % (channels * bits / 8));
  return Wave{*sample, channels, static_cast<int>(rate),
              bits == 24 ? Widened(*data) : std::string(*data)};
}

Wave Sine_Wave(int frequency, int milliseconds) {
  constexpr int kRate = 44'100;
  constexpr double kLoudness = 12'000;
  constexpr double kFadeFrames = 200;  // at each end, or it would click
  // Multiplied in 64 bits, since 65,535 ms would overflow an int; 100 ms give 4,410 frames.
  const auto count = static_cast<int>(int64_t{kRate} * milliseconds / kMillisPerSecond);
  ByteWriter frames;
  for (int i = 0; i < count; ++i) {
    // Rises from 0 at the first frame through one half at frame 100 to 1 at frame 200, and falls
    // likewise at the end. A tone under 400 frames does not reach full loudness.
    const double fade = std::min(std::min(i, count - i) / kFadeFrames, 1.0);
    const double phase = 2 * std::numbers::pi * frequency * i / kRate;
    frames.I16(static_cast<int16_t>(kLoudness * fade * std::sin(phase)));
  }
  return {.rate = kRate, .frames = frames.Take()};
}

}  // namespace kiv
