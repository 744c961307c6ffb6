// Fields of a fixed width. None of these writes a terminating NUL or passes the end of its field,
// and the text may lie inside the field.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kiv {

// The text, cut to the field, then NULs (blanks).
void Copy_Fixed(std::span<char> field, std::string_view text);
void Copy_Pad_Blanks_N(std::span<char> field, std::string_view text);

// Fills the field from its first NUL on.
void Pad_After_Text(std::span<char> field, char fill);

// Exactly `width` characters: the text is cut at its end, or filled on the right (on the left).
std::string Pad_With(std::string_view text, char fill, std::size_t width);
std::string Pad_Blanks(std::string_view text, std::size_t width);
std::string Right_Justify(std::string_view text, std::size_t width);

// Moves the field's content over its leading (trailing) blanks and tabs.
void Left_Justify_N(std::span<char> field);
void Right_Justify_N(std::span<char> field);

// Right-aligned without trailing blanks. Of a text that is too long, Right_Align_Into keeps the
// start and Right_Align_Text the end.
void Right_Align_Into(std::span<char> field, std::string_view text);
std::string Right_Align_Text(std::string_view text, std::size_t width);

// Copies little-endian elements of 1, 2 or 4 bytes, widening with zeros or cutting, as many as both
// sides hold. The two must not overlap.
void Copy_Elements(std::span<char> target, std::string_view source, std::size_t targetWidth,
                   std::size_t sourceWidth);

enum class TextAlignment { Plain = 0, Left = 1, Right = 2, Centre = 3 };
// Programs see these numbers.
enum class FitResult { Fitted = 0, BadAlignment = -6, Cut = -7 };

// Places the text in the field; every alignment but Plain first drops white space around it. The
// spare room gets the fill character, unless that is 0 (Plain) or negative (the others).
FitResult Fit_Text(std::span<char> field, std::string_view text, TextAlignment alignment, int fill);

}  // namespace kiv
