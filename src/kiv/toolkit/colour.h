// Colour values as programs hold them, and the table of system colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv {

// 0x00BBGGRR, or one of the special values below.
using Colour = uint32_t;

inline constexpr Colour kColourUndefined = 1;
inline constexpr Colour kColourNone = 0xFFFFFFFF;

constexpr Colour Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return Colour{red} | Colour{green} << 8 | Colour{blue} << 16;
}
constexpr uint8_t Red_Of(Colour colour) { return static_cast<uint8_t>(colour); }
constexpr uint8_t Green_Of(Colour colour) { return static_cast<uint8_t>(colour >> 8); }
constexpr uint8_t Blue_Of(Colour colour) { return static_cast<uint8_t>(colour >> 16); }

enum class SystemColour : int {
  None = -1,
  ScrollBar = 0,
  Desktop = 1,
  ActiveCaption = 2,
  InactiveCaption = 3,
  Menu = 4,
  Window = 5,
  WindowFrame = 6,
  MenuText = 7,
  WindowText = 8,
  CaptionText = 9,
  ActiveBorder = 10,
  InactiveBorder = 11,
  Workspace = 12,
  Highlight = 13,
  HighlightText = 14,
  ButtonFace = 15,
  ButtonShadow = 16,
  GrayText = 17,
  ButtonText = 18,
  InactiveCaptionText = 19,
  ButtonHighlight = 20,
  DarkShadow = 21,
  Light = 22,
  TipText = 23,
  TipBackground = 24,
  AlternateFace = 25,
  HotLight = 26,
  ActiveCaptionGradient = 27,
  InactiveCaptionGradient = 28,
  MenuHighlight = 29,
  MenuBar = 30,
};

inline constexpr size_t kSystemColourCount = 31;
using SystemColourTable = std::array<Colour, kSystemColourCount>;

// The colours without any skin. They never follow the desktop's theme.
const SystemColourTable& Classic_Colours();

// The colours in force: the classic ones until a skin replaces them.
const SystemColourTable& System_Colours();
void Set_System_Colours(const SystemColourTable& colours);

// Black for an index outside the table.
Colour System_Colour(SystemColour index);

// By the name of the enumerator, in any letter case.
std::optional<SystemColour> System_Colour_Named(std::string_view name);

}  // namespace kiv
