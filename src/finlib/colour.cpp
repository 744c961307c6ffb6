// Red, green and blue as hue, saturation and lightness.
#include <algorithm>

#include "finlib/calling_form.h"
#include "finlib/rounding.h"

namespace kiv::finlib {
namespace {

constexpr double kFullChannel = 255;
constexpr double kFullHue = 360;
constexpr double kFullLevel = 240;
constexpr uint32_t kFieldSize = 1000;

// Channels and results run from 0 to 1.
struct Colour {
  double red;
  double green;
  double blue;

  double Brightest() const { return std::max({red, green, blue}); }
  double Darkest() const { return std::min({red, green, blue}); }
  double Lightness() const { return (Brightest() + Darkest()) / 2; }

  double Hue() const {
    const double chroma = Brightest() - Darkest();
    if (chroma == 0) return 0;
    if (Brightest() == red) return ((blue > green ? 6 : 0) + (green - blue) / chroma) / 6;
    if (Brightest() == green) return (2 + (blue - red) / chroma) / 6;
    return (4 + (red - green) / chroma) / 6;
  }

  double Saturation() const {
    const double chroma = Brightest() - Darkest();
    if (chroma == 0 || Lightness() == 0) return 0;
    return chroma / (Lightness() <= 0.5 ? Brightest() + Darkest() : 2 - Brightest() - Darkest());
  }
};

// Unsigned, so that packing channels far out of range wraps instead of overflowing.
uint32_t Field(double level) { return static_cast<uint32_t>(Integer_Part(Round_Half_Away(level))); }

}  // namespace

// The digits HHHSSSLLL: hue 0 to 360, saturation and lightness 0 to 240.
FINLIB_EXPORT(RBGtoHSL, double red, double green, double blue) {
  const Colour colour{red / kFullChannel, green / kFullChannel, blue / kFullChannel};
  const uint32_t hue = Field(kFullHue * colour.Hue());
  const uint32_t saturation = Field(kFullLevel * colour.Saturation());
  const uint32_t lightness = Field(kFullLevel * colour.Lightness());
  return static_cast<int32_t>((hue * kFieldSize + saturation) * kFieldSize + lightness);
}

}  // namespace kiv::finlib
