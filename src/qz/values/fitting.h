// Fitting texts into items and widths: digits, alignment, and the two ways of showing a zero.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/values/item_desc.h"

namespace kiv {

// Fits a text into a numeric text, alphabetic or text item without checking its characters. The
// answer is 1002 for a negative number that the item cannot hold and 1007 when digits were cut.
RuntimeError Fit_Text_To_Item(std::span<char> out, std::string_view text, const ItemDesc& item);

// Applies the item's blank-when-zero and zero-placeholder flags to a stored numeric text.
void Normalize_Numeric_Input(std::span<char> value, const ItemDesc& item);

// A display text of nothing but blanks, zeros and date or time separators becomes `width` blanks
// (the item's length when the width is 0).
void Blank_Zero_Text(std::string& text, const ItemDesc& item, std::size_t width);

// A blank display text gets a '0' in the item's units position.
void Zero_Placeholder_Text(std::string& text, const ItemDesc& item);

enum class Alignment { Left = 1, Right = 2, Centre = 3 };

struct AlignOptions {
  std::optional<char> fill = ' ';  // Pads on the right; with none, neither side is padded.
  bool trim = false;               // Drops the text's own outer blanks first.
  bool padLeft = true;             // Off for controls that do their own aligning.
};

// The text, cut to the width or padded to it. Centring leaves the smaller half on the left.
std::string Align_Text(std::string_view text, std::size_t width, Alignment alignment,
                       const AlignOptions& options = {});

// Copies as much of the value as fits and zero-fills the rest of `out`.
void Copy_Fitted(std::span<char> out, std::string_view value);

}  // namespace kiv
