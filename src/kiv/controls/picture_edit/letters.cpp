/*
 * Tests, recases and strips characters, by lookup in short tables where ASCII rules do not reach.
 */
#include "kiv/controls/picture_edit/letters.h"

#include "platform/code_page.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

char Translate(char c, std::string_view from, std::string_view to) {
  // The tables run in parallel, index by index, so both need the same length.
  const size_t index = from.find(c);
  return index == from.npos ? c : to[index];
}

}  // namespace

bool Is_Edit_Letter(char c) {
  static const std::string kOthers = R"( áéíóúñÑêçàãâõô!$%*()-_=+[]{};:'",<.>/?|\&@#üÜ~ÁÉÍÓÚ)"_ansi;
  return Is_Letter(c) || kOthers.find(c) != kOthers.npos;
}

char With_Case(char c, LetterCase letterCase) {
  static const std::string kSmall = "ñüáéíóú"_ansi;
  static const std::string kCapitals = "ÑÜAEIOU"_ansi;
  if (letterCase == LetterCase::Upper) return Translate(To_Upper_Ascii(c), kSmall, kCapitals);
  // ASCII goes first: 'A' is already 'a' when the table is searched, so a plain vowel does not
  // gain an accent.
  if (letterCase == LetterCase::Lower) return Translate(To_Lower_Ascii(c), kCapitals, kSmall);
  return c;
}

std::string StripControlChars(std::string_view text) {
  std::string stripped(text);
  std::erase_if(stripped, [](char c) { return c == '\r' || c == '\n' || (c >= 1 && c <= 8); });
  return stripped;
}

}  // namespace kiv
