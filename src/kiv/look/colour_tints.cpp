/*
 * Shifts a colour by adding to some channels and taking from the others, so that even a colour
 * with no room left at the top changes visibly. Both tints work on separate channels and keep each
 * within 0 to 255.
 */
#include "kiv/look/colour_tints.h"

#include <algorithm>

namespace kiv {
namespace {

constexpr int kBrightest = 255;

// What a channel has no room for is taken from the other two.
void Raise_Channel(int& channel, int amount, int& other, int& another) {
  // Worked out before `channel` changes, and limited by the smaller of the others so that neither
  // falls below 0.
  const int excess = std::clamp(channel + amount - kBrightest, 0, std::min(other, another));
  channel = std::min(channel + amount, kBrightest);
  other -= excess;
  another -= excess;
}

}  // namespace

Colour Colour_Shift_Cool(Colour colour) {
  constexpr int kGreenGain = 8;
  constexpr int kBlueGain = 16;
  int red = Red_Of(colour);
  int green = Green_Of(colour);
  int blue = Blue_Of(colour);
  // White becomes (247, 255, 247) here and (239, 247, 255) after the blue step.
  Raise_Channel(green, kGreenGain, red, blue);
  Raise_Channel(blue, kBlueGain, red, green);
  return Rgb(red, green, blue);
}

Colour Colour_Shift_Light(Colour colour) {
  constexpr int kYellowGain = 96;
  const int room = kBrightest - std::max(Red_Of(colour), Green_Of(colour));
  const int gain = std::min(kYellowGain, room);
  // White has no room, so blue pays the full 96: (255, 255, 159).
  const int blue = std::max(Blue_Of(colour) - (kYellowGain - gain), 0);
  return Rgb(Red_Of(colour) + gain, Green_Of(colour) + gain, blue);
}

}  // namespace kiv
