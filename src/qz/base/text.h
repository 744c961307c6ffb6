// Characters and texts in Windows-1252. Nothing here follows the process's locale.
//
// "Blank" is 0x20 alone. A returned view points into the argument. See also text_fields.h (fixed
// widths), text_tokens.h, text_compare.h, number_text.h and path_names.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

inline constexpr std::string_view kBlanksAndTabs = " \t";
inline constexpr std::string_view kWhiteCharacters = " \t\n\f\r";

// --- Characters

constexpr bool Is_White(char c) { return kWhiteCharacters.find(c) != std::string_view::npos; }
constexpr bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool Is_Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool Is_Sign_Char(char c) { return c == '+' || c == '-'; }
constexpr char To_Upper_Ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char To_Lower_Ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// 'Y' for a yes in any of the three languages, else NUL.
constexpr char Yes_Char(char c) {
  return To_Upper_Ascii(c) == 'S' || To_Upper_Ascii(c) == 'Y' ? 'Y' : '\0';
}

// --- Parts of a text

constexpr std::string_view Copy_Until_Char(std::string_view text, char end) {
  return text.substr(0, text.find(end));
}
constexpr std::string_view Copy_Until_In_Set(std::string_view text, std::string_view set) {
  return text.substr(0, text.find_first_of(set));
}
constexpr std::string_view Copy_While_In_Set(std::string_view text, std::string_view set) {
  return text.substr(0, text.find_first_not_of(set));
}
// What comes before the first `separator`, which `text` loses too.
constexpr std::string_view Take_Until(std::string_view& text, char separator) {
  const std::string_view taken = Copy_Until_Char(text, separator);
  text.remove_prefix(taken.size() < text.size() ? taken.size() + 1 : taken.size());
  return taken;
}
// The text that a field or buffer holds.
constexpr std::string_view Until_Nul(std::string_view field) {
  return Copy_Until_Char(field, '\0');
}

constexpr std::string_view Skip_Chars_In(std::string_view text, std::string_view set) {
  return text.substr(Copy_While_In_Set(text, set).size());
}
constexpr std::string_view Skip_Char(std::string_view text, char c) {
  return Skip_Chars_In(text, {&c, 1});
}
// Past leading blanks and tabs.
constexpr std::string_view Skip_Blanks(std::string_view text) {
  return Skip_Chars_In(text, kBlanksAndTabs);
}
constexpr std::string_view Skip_White(std::string_view text) {
  return Skip_Chars_In(text, kWhiteCharacters);
}
constexpr std::string_view Trim_Left(std::string_view text) { return Skip_Blanks(text); }
// Without trailing blanks, or members of another set.
constexpr std::string_view Trim_Right(std::string_view text, std::string_view set = " ") {
  return text.substr(0, text.find_last_not_of(set) + 1);
}
constexpr std::string_view Trim(std::string_view text) { return Trim_Right(Trim_Left(text)); }
constexpr std::string_view Trim_White(std::string_view text) {
  return Trim_Right(Skip_White(text), kWhiteCharacters);
}
constexpr std::string_view Trim_Line_Ends(std::string_view text) {
  return Trim_Right(text, "\n\f\r");
}

// NUL when there is none.
constexpr char Last_Char(std::string_view text) { return text.empty() ? '\0' : text.back(); }
constexpr char First_Non_Blank(std::string_view text) {
  text = Skip_Blanks(text);
  return text.empty() ? '\0' : text.front();
}

// --- Case

std::string Upper_Copy(std::string_view text);  // a-z only
std::string Lower_Copy(std::string_view text);  // A-Z only
// Also ñ; á, é, í, ó and ú lose their accents.
std::string Upper_Spanish(std::string_view text);
std::string Capitalize_Words(std::string_view text);

enum class CaseMode { Unchanged = 0, Upper = 1, Lower = 2, Capitalized = 3 };
// Any other number changes nothing.
std::string Convert_Case(std::string_view text, CaseMode mode);

// --- Rewriting

// Trims the text and reduces each run of blanks and tabs to one blank, or with `removeAll` to none.
std::string Squeeze_Blanks(std::string_view text, bool removeAll = false);

std::string Replace_Char_All(std::string_view text, char from, char to);
// A NUL replacement ends the text at the first member.
std::string Replace_Chars_In_Set(std::string_view text, std::string_view set, char to);
std::string Keep_Alphanumeric(std::string_view text);

// Replaces the first occurrence of `old`, unless the text would grow (or, bounded, pass `size`
// characters). Returns where, or npos when nothing changed.
std::size_t Replace_Text(std::string& text, std::string_view replacement, std::string_view old);
std::size_t Replace_Text_Bounded(std::string& text, std::string_view replacement,
                                 std::string_view old, std::size_t size);

// The result holds at most `size` characters.
void Append_Bounded(std::string& text, std::string_view addition, std::size_t size);

// After the escape character: a, b, f, l or n, r, t and v give their control characters, digits
// the byte of that decimal value, and any other character itself.
std::string Unescape(std::string_view text, char escape);

// Never 0.
std::uint32_t Text_Hash(std::string_view text);

}  // namespace kiv
