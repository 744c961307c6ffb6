#include "qz/base/text.h"

#include <algorithm>
#include <bit>

namespace kiv {
namespace {

std::string Map_Characters(std::string_view text, auto map) {
  std::string mapped(text);
  std::ranges::transform(mapped, mapped.begin(), map);
  return mapped;
}

char To_Upper_Spanish(char c) {
  constexpr std::string_view kAccented = "\xE1\xE9\xED\xF3\xFA\xF1";  // áéíóúñ
  constexpr std::string_view kCapitals = "AEIOU\xD1";
  const std::size_t index = kAccented.find(c);
  return index == std::string_view::npos ? To_Upper_Ascii(c) : kCapitals[index];
}

char Escaped_Character(char c) {
  constexpr std::string_view kLetters = "abflnrtv";
  constexpr std::string_view kControls = "\a\b\f\n\n\r\t\v";
  const std::size_t index = kLetters.find(c);
  return index == std::string_view::npos ? c : kControls[index];
}

}  // namespace

std::string Upper_Copy(std::string_view text) { return Map_Characters(text, To_Upper_Ascii); }

std::string Lower_Copy(std::string_view text) { return Map_Characters(text, To_Lower_Ascii); }

std::string Upper_Spanish(std::string_view text) { return Map_Characters(text, To_Upper_Spanish); }

std::string Capitalize_Words(std::string_view text) {
  std::string result = Lower_Copy(text);
  std::size_t word = result.find_first_not_of(kWhiteCharacters);
  while (word != std::string::npos) {
    result[word] = To_Upper_Ascii(result[word]);
    word = result.find_first_not_of(kWhiteCharacters, result.find(' ', word));
  }
  return result;
}

std::string Convert_Case(std::string_view text, CaseMode mode) {
  switch (mode) {
    case CaseMode::Upper: return Upper_Spanish(text);
    case CaseMode::Lower: return Lower_Copy(text);
    case CaseMode::Capitalized: return Capitalize_Words(text);
    default: return std::string(text);
  }
}

std::string Squeeze_Blanks(std::string_view text, bool removeAll) {
  std::string squeezed;
  text = Skip_Blanks(Trim_Right(text, kWhiteCharacters));
  while (!text.empty()) {
    const std::string_view word = Copy_Until_In_Set(text, kBlanksAndTabs);
    if (!squeezed.empty() && !removeAll) squeezed += ' ';
    squeezed += word;
    text = Skip_Blanks(text.substr(word.size()));
  }
  return squeezed;
}

std::string Replace_Char_All(std::string_view text, char from, char to) {
  return Map_Characters(text, [=](char c) { return c == from ? to : c; });
}

std::string Replace_Chars_In_Set(std::string_view text, std::string_view set, char to) {
  if (to == '\0') return std::string(Copy_Until_In_Set(text, set));
  return Map_Characters(text, [=](char c) { return set.find(c) == set.npos ? c : to; });
}

std::string Keep_Alphanumeric(std::string_view text) {
  std::string kept(text);
  std::erase_if(kept, [](char c) { return !Is_Digit(c) && !Is_Letter(c); });
  return kept;
}

std::size_t Replace_Text(std::string& text, std::string_view replacement, std::string_view old) {
  return Replace_Text_Bounded(text, replacement, old, text.size());
}

std::size_t Replace_Text_Bounded(std::string& text, std::string_view replacement,
                                 std::string_view old, std::size_t size) {
  const std::size_t position = old.empty() ? std::string::npos : text.find(old);
  if (position == std::string::npos) return position;
  if (text.size() - old.size() + replacement.size() > size) return std::string::npos;
  text.replace(position, old.size(), replacement);
  return position;
}

void Append_Bounded(std::string& text, std::string_view addition, std::size_t size) {
  if (text.size() >= size) {
    text.resize(size);
  } else {
    text += addition.substr(0, size - text.size());
  }
}

std::string Unescape(std::string_view text, char escape) {
  std::string result;
  std::size_t next = 0;
  while (next < text.size()) {
    const char c = text[next++];
    if (c != escape) {
      result += c;
    } else if (next == text.size()) {
      break;
    } else if (text[next] == escape) {
      result += text[next++];
    } else if (!Is_Digit(text[next])) {
      result += Escaped_Character(text[next++]);
    } else {
      unsigned value = 0;
      while (next < text.size() && Is_Digit(text[next])) value = value * 10 + (text[next++] - '0');
      result += static_cast<char>(value);
    }
  }
  return result;
}

std::uint32_t Text_Hash(std::string_view text) {
  std::uint32_t hash = 0;
  for (const char c : text) {
    hash = std::rotl(hash, 1) ^ static_cast<std::uint32_t>(static_cast<signed char>(c));
  }
  return hash == 0 ? 1 : hash;
}

}  // namespace kiv
