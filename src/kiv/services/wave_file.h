// Sounds in WAV files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct Wave {
  enum class Sample { Unsigned8, Signed16, Signed32, Float32 };

  Sample sample = Sample::Signed16;
  int channels = 1;
  int rate = 0;  // frames a second
  std::string frames;
};

// Whole numbers of 8 to 32 bits, or floats; 24 bits are widened. A file that ends early gives the
// whole frames that it has. None for anything else.
std::optional<Wave> Parse_Wave(std::string_view file);

Wave Sine_Wave(int frequency, int milliseconds);

}  // namespace kiv
