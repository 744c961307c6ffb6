// Fitting texts into a width. GUI thread only, after Start_Toolkit.
#pragma once

#include <string>
#include <string_view>

class QFont;

namespace kiv {

// Of one line, in pixels.
int Text_Width(const QFont& font, std::string_view text);

// Breaks the paths that are wider than `width` before a separator; words are left to the painter's
// own wrapping. False when the text stays as it was.
bool Measure_Caption(const QFont& font, int width, std::string& text);

// With no positive `width`, the text's width in the style's font; else its height when wrapped.
int Style_Text_Extent(std::string_view text, std::string_view style, std::string_view group,
                      int width);

}  // namespace kiv
