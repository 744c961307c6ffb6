#include "qz/base/text_fields.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "qz/base/text.h"

namespace kiv {
namespace {

std::string_view View(std::span<const char> field) { return {field.data(), field.size()}; }

// The text must fit at the offset.
void Place(std::span<char> field, std::size_t offset, std::string_view text,
           std::optional<char> fill) {
  if (!text.empty()) std::memmove(field.data() + offset, text.data(), text.size());
  if (!fill) return;
  std::ranges::fill(field.first(offset), *fill);
  std::ranges::fill(field.subspan(offset + text.size()), *fill);
}

void Place_Right(std::span<char> field, std::string_view text) {
  Place(field, field.size() - text.size(), text, ' ');
}

std::size_t Room_Before(TextAlignment alignment, std::size_t spare) {
  if (alignment == TextAlignment::Right) return spare;
  return alignment == TextAlignment::Centre ? spare / 2 : 0;
}

}  // namespace

void Copy_Fixed(std::span<char> field, std::string_view text) {
  Place(field, 0, text.substr(0, field.size()), '\0');
}

void Copy_Pad_Blanks_N(std::span<char> field, std::string_view text) {
  Place(field, 0, text.substr(0, field.size()), ' ');
}

void Pad_After_Text(std::span<char> field, char fill) {
  std::fill(std::ranges::find(field, '\0'), field.end(), fill);
}

std::string Pad_With(std::string_view text, char fill, std::size_t width) {
  std::string padded(text.substr(0, width));
  padded.resize(width, fill);
  return padded;
}

std::string Pad_Blanks(std::string_view text, std::size_t width) {
  return Pad_With(text, ' ', width);
}

std::string Right_Justify(std::string_view text, std::size_t width) {
  std::string justified(width, ' ');
  Place_Right(justified, text.substr(0, width));
  return justified;
}

void Left_Justify_N(std::span<char> field) { Copy_Pad_Blanks_N(field, Skip_Blanks(View(field))); }

void Right_Justify_N(std::span<char> field) {
  Place_Right(field, Trim_Right(View(field), kBlanksAndTabs));
}

void Right_Align_Into(std::span<char> field, std::string_view text) {
  Place_Right(field, Trim_Right(text.substr(0, field.size())));
}

std::string Right_Align_Text(std::string_view text, std::size_t width) {
  text = Trim_Right(text);
  if (text.size() > width) text.remove_prefix(text.size() - width);
  return Right_Justify(text, width);
}

void Copy_Elements(std::span<char> target, std::string_view source, std::size_t targetWidth,
                   std::size_t sourceWidth) {
  const std::size_t count = std::min(target.size() / targetWidth, source.size() / sourceWidth);
  for (std::size_t i = 0; i < count; ++i) {
    Copy_Fixed(target.subspan(i * targetWidth, targetWidth),
               source.substr(i * sourceWidth, sourceWidth));
  }
}

FitResult Fit_Text(std::span<char> field, std::string_view text, TextAlignment alignment,
                   int fill) {
  if (alignment < TextAlignment::Plain || alignment > TextAlignment::Centre) {
    return FitResult::BadAlignment;
  }
  const bool plain = alignment == TextAlignment::Plain;
  if (!plain) text = Skip_White(text);
  const FitResult result = text.size() > field.size() ? FitResult::Cut : FitResult::Fitted;
  text = text.substr(0, field.size());
  if (!plain) text = Trim_Right(text, kWhiteCharacters);

  std::optional<char> filler;
  if (plain ? fill != 0 : fill >= 0) filler = static_cast<char>(fill);
  Place(field, Room_Before(alignment, field.size() - text.size()), text, filler);
  return result;
}

}  // namespace kiv
