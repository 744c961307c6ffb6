// The fonts of the program's display styles. GUI thread only, after Start_Toolkit.
#pragma once

#include <QFont>
#include <cstdint>
#include <string_view>

namespace kiv {

struct NamedFont {
  QFont font;
  int digitWidth = 0;   // of "8"
  int letterWidth = 0;  // of "N"
};

enum class UndefinedFont { GivesNone, GivesDefault };

// Lives until Free_Named_Fonts. An empty group or style gives the default font, and a style
// written "group%style" names its own group.
const NamedFont* Get_Style_Font(std::string_view group, std::string_view style,
                                UndefinedFont undefined = UndefinedFont::GivesDefault);

// The style at `scale` times its size. The first call for a style decides the scale.
const NamedFont& Get_Ticker_Font(std::string_view group, std::string_view style, int scale);

// "group%style": the next lookup reads the style again. Those who hold its font keep it.
void Disable_Named_Font(std::string_view name);

void Free_Named_Fonts();

// A style's height in points, as a LogicalFont's in pixels; and back.
int32_t Style_Height_To_Pixels(int32_t points);
int32_t Pixels_To_Style_Height(int32_t pixels);

}  // namespace kiv
