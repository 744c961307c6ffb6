// Texts are Windows-1252 bytes inside the system and UTF-8 only at its edges. Nothing here follows
// the process locale.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

char32_t To_Code_Point(char ansi);
std::optional<char> From_Code_Point(char32_t codePoint);
// For what a user types or pastes: the five bytes that Windows-1252 leaves unused, and the Latin-1
// controls that they would stand for, are not characters.
std::optional<char> From_Typed_Code_Point(char32_t codePoint);

std::string To_Utf8(std::string_view ansi);

// One character, for where nothing may allocate: the UTF-8 bytes, held in `bytes`.
inline constexpr size_t kLongestUtf8Character = 3;
std::string_view To_Utf8(char ansi, std::array<char, kLongestUtf8Character>& bytes);

// Characters that Windows-1252 lacks become '?'. Bytes that are not UTF-8 pass unchanged.
std::string From_Utf8(std::string_view utf8);

// Between code page 850 and Windows-1252. Characters without a counterpart become a look-alike.
std::string Oem_To_Ansi(std::string_view oem);
std::string Ansi_To_Oem(std::string_view ansi);

// The case pairs of Windows-1252, accented letters included.
char Ansi_Upper(char letter);
char Ansi_Lower(char letter);
std::string Ansi_Upper(std::string_view text);
std::string Ansi_Lower(std::string_view text);
bool Equal_Ignoring_Case(std::string_view left, std::string_view right);

// An accented literal of a source file, as the system holds it: "ejecución"_ansi.
inline std::string operator""_ansi(const char* utf8, size_t size) {
  return From_Utf8({utf8, size});
}

}  // namespace kiv
