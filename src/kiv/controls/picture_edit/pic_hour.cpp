/*
 * Defines a time edit whose picture may order the fields freely while its text stays in the order
 * hours, minutes, seconds. CompilePicture turns letter pairs into groups, and Load and GetText
 * walk kCodes to move two characters per field in and out of them.
 */
#include "kiv/controls/picture_edit/pic_hour.h"

#include <array>

namespace kiv {
namespace {

// In the order of the value.
constexpr std::string_view kCodes = "HIS";
constexpr size_t kFieldLength = 2;

}  // namespace

// A letter's field is its first two occurrences in a run of code letters, when they are adjacent.
EditMask CPicHour::CompilePicture(std::string_view picture, bool) {
  EditMask mask;
  std::array<int, kCodes.size()> seenInRun{};
  char previous = 0;
  for (const auto [c, quoted] : Unquote_Picture(picture)) {
    const size_t field = quoted ? kCodes.npos : kCodes.find(c);
    if (field == kCodes.npos) seenInRun = {};
    // The first letter of a pair was added as a literal and is promoted once its twin follows. In
    // "HHH" the third H stays literal, as does a second "HH" later on.
    if (field != kCodes.npos && ++seenInRun[field] == 2 && previous == c &&
        mask.WithCode(c).empty()) {
      mask.PromoteLast();
      mask.AddCode(c);
    } else if (c != '\0') {
      mask.AddLiteral(c);
    }
    previous = c;
  }
  return mask;
}

void CPicHour::Load(std::string_view text) {
  for (const char code : kCodes) {
    SetGroup(code, text.substr(0, kFieldLength));
    text.remove_prefix(std::min(kFieldLength, text.size()));
  }
}

std::string CPicHour::GetText(bool) const {
  std::string time;
  for (const char code : kCodes) {
    const std::string field = Two_Digits(Group(code));
    // A field that is blank or absent from the picture reads as "00", so the text keeps its six
    // characters.
    time += field.empty() ? "00" : field;
  }
  return time;
}

bool CPicHour::HandleKey(EditKey key, bool shift) {
  if (key == EditKey::Enter && GetListMode() != ListMode::None) return true;
  return CPicEdit::HandleKey(key, shift);
}

bool CPicHour::KeepsFirstKeyClearing(EditKey key) const {
  return key == EditKey::Enter || CPicEdit::KeepsFirstKeyClearing(key);
}

}  // namespace kiv
