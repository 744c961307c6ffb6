/*
 * Keeps two colour tables: the constant classic one and the one in force, which starts as its copy
 * and is replaced whole by Set_System_Colours. A lookup by index reads the table in force. A
 * lookup by name yields an index and not a colour, so its result stays right when the table is
 * replaced.
 */
#include "kiv/toolkit/colour.h"

#include <QByteArray>

#include "kiv/toolkit/look.h"

namespace kiv {
namespace {

struct NamedColour {
  std::string_view name;
  Colour colour;
};

// The row number is the SystemColour value, so the rows must keep the order of the enumerators:
// row 13 is Highlight.
constexpr std::array<NamedColour, kSystemColourCount> kClassicColours{{
    {"ScrollBar", Rgb(200, 200, 200)},
    {"Desktop", Rgb(0, 0, 0)},
    {"ActiveCaption", Rgb(153, 180, 209)},
    {"InactiveCaption", Rgb(191, 205, 219)},
    {"Menu", Rgb(240, 240, 240)},
    {"Window", Rgb(255, 255, 255)},
    {"WindowFrame", Rgb(100, 100, 100)},
    {"MenuText", Rgb(0, 0, 0)},
    {"WindowText", Rgb(0, 0, 0)},
    {"CaptionText", Rgb(0, 0, 0)},
    {"ActiveBorder", Rgb(180, 180, 180)},
    {"InactiveBorder", Rgb(244, 247, 252)},
    {"Workspace", Rgb(171, 171, 171)},
    {"Highlight", Rgb(0, 120, 215)},
    {"HighlightText", Rgb(255, 255, 255)},
    {"ButtonFace", Rgb(240, 240, 240)},
    {"ButtonShadow", Rgb(160, 160, 160)},
    {"GrayText", Rgb(109, 109, 109)},
    {"ButtonText", Rgb(0, 0, 0)},
    {"InactiveCaptionText", Rgb(0, 0, 0)},
    {"ButtonHighlight", Rgb(255, 255, 255)},
    {"DarkShadow", Rgb(105, 105, 105)},
    {"Light", Rgb(227, 227, 227)},
    {"TipText", Rgb(0, 0, 0)},
    {"TipBackground", Rgb(255, 255, 225)},
    {"AlternateFace", Rgb(0, 0, 0)},
    {"HotLight", Rgb(0, 102, 204)},
    {"ActiveCaptionGradient", Rgb(185, 209, 234)},
    {"InactiveCaptionGradient", Rgb(215, 228, 242)},
    {"MenuHighlight", Rgb(0, 120, 215)},
    {"MenuBar", Rgb(240, 240, 240)},
}};

constexpr SystemColourTable kClassicTable = [] {
  SystemColourTable table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = kClassicColours[i].colour;
  return table;
}();

SystemColourTable currentColours = kClassicTable;

}  // namespace

const SystemColourTable& Classic_Colours() { return kClassicTable; }

const SystemColourTable& System_Colours() { return currentColours; }

void Set_System_Colours(const SystemColourTable& colours) {
  // Stored before the palette changes, so that code run by that change already reads the new
  // colours.
  currentColours = colours;
  Apply_System_Palette();
}

Colour System_Colour(SystemColour index) {
  const auto position = static_cast<size_t>(index);
  // None is -1, which the cast turns into a huge number, so one comparison rejects both ends.
  return position < currentColours.size() ? currentColours[position] : Rgb(0, 0, 0);
}

std::optional<SystemColour> System_Colour_Named(std::string_view name) {
  for (size_t i = 0; i < kClassicColours.size(); ++i) {
    const std::string_view known = kClassicColours[i].name;
    // The lengths count too: "Window" does not match "WindowText", and the view needs no closing
    // null.
    if (qstrnicmp(known.data(), known.size(), name.data(), name.size()) == 0) {
      return static_cast<SystemColour>(i);
    }
  }
  return std::nullopt;
}

}  // namespace kiv
