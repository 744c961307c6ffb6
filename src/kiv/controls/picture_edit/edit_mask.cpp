/*
 * Splits a picture into quoted and unquoted characters, and finds the editable positions of a mask
 * that AddLiteral and AddCode have built. NextEditable and PrevEditable leave out the position
 * they are given and clamp it to the mask, so kNoPosition or a position past the end may be passed
 * in.
 */
#include "kiv/controls/picture_edit/edit_mask.h"

#include <algorithm>

namespace kiv {

std::vector<PictureCharacter> Unquote_Picture(std::string_view picture) {
  constexpr PictureCharacter kBracket{'\0', true};
  std::vector<PictureCharacter> characters;
  char closer = 0;
  // The cut at the first '\0' matters: closer is 0 outside quotes, so a '\0' let through would
  // pass for a closing bracket. An opener inside a quote is plain text, as the '{' in "[a{b]".
  for (const char c : picture.substr(0, picture.find('\0'))) {
    if (closer == 0 && (c == '[' || c == '{')) {
      closer = c == '[' ? ']' : '}';
      characters.push_back(kBracket);
    } else if (c == closer) {
      closer = 0;
      characters.push_back(kBracket);
    } else {
      characters.push_back({c, closer != 0});
    }
  }
  return characters;
}

int EditMask::NextEditable(int position) const {
  for (int next = std::max(position + 1, 0); next < Length(); ++next) {
    if (IsEditable(next)) return next;
  }
  return kNoPosition;
}

int EditMask::PrevEditable(int position) const {
  for (int previous = std::min(position, Length()) - 1; previous >= 0; --previous) {
    if (IsEditable(previous)) return previous;
  }
  return kNoPosition;
}

std::vector<int> EditMask::Editable(int start, int end) const {
  std::vector<int> found;
  for (int position = std::max(start, 0); position < std::min(end, Length()); ++position) {
    if (IsEditable(position)) found.push_back(position);
  }
  return found;
}

std::vector<int> EditMask::WithCode(char code) const {
  std::vector<int> found = Editable(0, Length());
  std::erase_if(found, [&](int position) { return CodeAt(position) != code; });
  return found;
}

std::string EditMask::BuildBlank(char fill) const {
  std::string blank;
  for (const Position& position : positions_) blank += position.editable ? fill : position.symbol;
  return blank;
}

}  // namespace kiv
