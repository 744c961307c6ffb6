// The application's colour scheme: numbered elements of two colours each, kept in the program's
// colour file (docs/colours-and-fonts.md). Interpreter thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kiv/toolkit/colour.h"

namespace kiv {

// The elements that the run-time itself draws with. A program may define others, up to 1999.
namespace scheme {
enum Element : int {
  kNone = 0,
  kWindow = 1,
  kMenu = 2,
  kMenuDisabled = 3,
  kMenuSelected = 4,
  kTabPage = 5,
  kTabHeader = 6,
  kGrid = 7,
  kGridCurrentRecord = 8,
  kGridCurrentCell = 9,
  kGridLines = 10,
  kGridHeader = 11,
  kGridFooter = 12,
  kLiteral = 13,
  kField = 14,
  kFieldDisabled = 15,
  kButton = 16,
  kButtonDisabled = 17,
  kRadioButton = 18,
  kRadioButtonDisabled = 19,
  kCheckBox = 20,
  kCheckBoxDisabled = 21,
  kListBox = 22,
  kToolTip = 23,
  kTicker = 24,
  kGridHeaderLines = 25,
  kGridButtonBorder = 26,
  kGridExportBorder = 27,
  kButtonHover = 28,
  kButtonClick = 29,
  kAcceptButton = 30,
  kAcceptButtonHover = 31,
  kAcceptButtonClick = 32,
  kCancelButton = 33,
  kCancelButtonHover = 34,
  kCancelButtonClick = 35,
  kFieldRequired = 36,
  kFieldFocused = 37,
  kAcceptButtonDisabled = 38,
  kCancelButtonDisabled = 39,
  kFieldBorder = 40,
  kChartGridLines = 41,
  kChartDiagram1 = 42,
  kChartDiagram2 = 43,
  kChartDiagramBorder = 44,
  kChartAxisText = 45,
  kChartAxisLine = 46,
  kChartCrosshair = 47,
  kWindowShadow = 48,
  kChartCursorLabel = 50,
  kChartCursorLabelBorder = 51,
  kChangeFlash = 52,
  kFieldModified = 53,
};
}  // namespace scheme

// The two values of a scheme element: text and background.
enum class ColourVariant { First = 0, Second = 1 };

struct LineAttribute {
  // Beside the pen styles 0 to 4: solid, dash, dot, dash-dot and dash-dot-dot.
  static constexpr uint16_t kInvisible = 5;
  static constexpr uint16_t kNoPen = 9;
  static constexpr uint16_t kRaised = 12;
  static constexpr uint16_t kSunken = 13;

  Colour colour = 0;
  uint16_t style = 0;
  uint16_t width = 0;

  // A line as one word: the colour in bits 0-23, the width in bits 24-27 and the style in bits
  // 28-31.
  static constexpr uint32_t kColourBits = 0x00FFFFFF;
  static constexpr int kWidthShift = 24;
  static constexpr uint32_t kWidthBits = 0x0F;
  static constexpr int kStyleShift = 28;

  static constexpr LineAttribute Unpack(uint32_t word) {
    return {word & kColourBits, static_cast<uint16_t>(word >> kStyleShift),
            static_cast<uint16_t>((word >> kWidthShift) & kWidthBits)};
  }
  constexpr Colour Pack() const {
    return colour + (Colour{width} << kWidthShift) + (Colour{style} << kStyleShift);
  }

  friend bool operator==(LineAttribute, LineAttribute) = default;
};

// Replaces the scheme, and adds to the file the built-in elements that it lacks. Without a colour
// file, every element is undefined.
void Load_Color_Scheme(std::string_view name);

// kColourUndefined also for an element that follows the system. A line's first value is packed.
Colour Scheme_Color_Value(int element, ColourVariant variant);

// What a colour operand that asks for both values gets: a line has no second one.
std::optional<Colour> Scheme_Paired_Value(int element);

// False for an undefined element. One that is no line leaves `line` alone.
bool Scheme_Line_Style(LineAttribute& line, int element, ColourVariant variant);

// Takes note of the system colours, for the elements that follow them in the next scheme loaded.
void Load_System_Colors();

}  // namespace kiv
