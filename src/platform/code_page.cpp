/*
 * Converts bytes and texts between Windows-1252, Unicode, UTF-8 and code page 850, and folds case.
 * To_Code_Point and From_Code_Point are the hub that the UTF-8 and code page 850 conversions go
 * through. The character tables are matched by position, with byte 0x80 at index 0, while the case
 * tables are indexed by the whole byte. All tables are constants, so no call depends on an earlier
 * one.
 */
#include "platform/code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kiv {
namespace {

constexpr unsigned kFirstHighByte = 0x80;

// Bytes 0x80 to 0x9F. The five unassigned ones stand for themselves, so every byte survives a
// round trip.
constexpr std::u32string_view kAnsiSpecials = U"€\x81‚ƒ„…†‡ˆ‰Š‹Œ\x8DŽ\x8F\x90‘’“”•–—˜™š›œ\x9DžŸ";
static_assert(kAnsiSpecials.size() == 0x20);

// Bytes 0x80 to 0xFF of code page 850, and the same with look-alikes for its line drawing.
constexpr std::u32string_view kOem =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐"
    U"└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0";
// Oem_To_Ansi uses the result of From_Code_Point unchecked, so each character here must exist in
// Windows-1252.
constexpr std::u32string_view kOemInAnsi =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»¦¦¦¦¦ÁÂÀ©¦¦++¢¥+"
    U"+--+-+ãÃ++--¦-+¤ðÐÊËÈiÍÎÏ++¦_¦Ì¯ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±=¾¶§÷¸°¨·¹³²¦\u00A0";
static_assert(kOem.size() == 0x80 && kOemInAnsi.size() == 0x80);

// Look-alikes for kAnsiSpecials, which code page 850 mostly lacks.
constexpr std::string_view kSpecialsInAscii = "?\?'f\".++^%S<O?Z?\?''\"\"*--~Ts>o?zY";
// Ansi_To_Oem indexes the look-alikes by a special's position, so both tables must stay equally
// long.
static_assert(kSpecialsInAscii.size() == kAnsiSpecials.size());

using CaseTable = std::array<char, 256>;

// Maps each byte to itself, then changes one side of each pair. pair(0x8A, 0x9A) sets entry 0x9A
// to 0x8A for upper case, and entry 0x8A to 0x9A for lower case.
constexpr CaseTable Make_Case_Table(bool toUpper) {
  constexpr int kCaseDistance = 'a' - 'A';
  constexpr int kMultiplicationSign = 0xD7;
  CaseTable table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<char>(byte);
  auto pair = [&](int upper, int lower) {
    table[toUpper ? lower : upper] = static_cast<char>(toUpper ? upper : lower);
  };
  for (int upper = 'A'; upper <= 'Z'; ++upper) pair(upper, upper + kCaseDistance);
  for (int upper = 0xC0; upper <= 0xDE; ++upper) {
    // 0xD7 is × amid the capitals, and 32 further on, at 0xF7, stands ÷. Neither is a letter.
    if (upper != kMultiplicationSign) pair(upper, upper + kCaseDistance);
  }
  pair(0x8A, 0x9A);  // Š
  pair(0x8C, 0x9C);  // Œ
  pair(0x8E, 0x9E);  // Ž
  pair(0x9F, 0xFF);  // Ÿ
  return table;
}

constexpr CaseTable kUpper = Make_Case_Table(true);
constexpr CaseTable kLower = Make_Case_Table(false);

template <typename Mapping>
std::string Map_Bytes(std::string_view text, Mapping mapping) {
  std::string result(text);
  for (char& byte : result) byte = mapping(static_cast<uint8_t>(byte));
  return result;
}

struct Utf8Character {
  char32_t codePoint;
  size_t length;
};

// `text` must not be empty. ASCII gives nothing too, and From_Utf8 then copies it as a plain byte.
// Leads 0xC0 and 0xC1 could begin only overlong forms, and those above 0xF4 only values past
// U+10FFFF.
std::optional<Utf8Character> Decode_Multibyte(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text.front());
  if (lead < 0xC2 || lead > 0xF4) return std::nullopt;
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (text.size() < length) return std::nullopt;
  // Keeps the lead's own bits: 5, 4 or 3 for lengths 2, 3 and 4. For C3 A9 that is 3, and 3 << 6 |
  // 0x29 gives 0xE9, é.
  char32_t codePoint = lead & (0x7F >> length);
  for (const char next : text.substr(1, length - 1)) {
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  // An overlong form could smuggle in a separator or a quote.
  if (length > 2 && codePoint < 0x800) return std::nullopt;
  return Utf8Character{codePoint, length};
}

}  // namespace

char32_t To_Code_Point(char ansi) {
  const auto byte = static_cast<uint8_t>(ansi);
  // Unsigned, so a byte below 0x80 wraps to a huge number and one comparison rules out both sides.
  // 0xE9 gives 0x69, past the 32 specials, and stands for itself.
  const unsigned special = byte - kFirstHighByte;
  return special < kAnsiSpecials.size() ? kAnsiSpecials[special] : byte;
}

std::optional<char> From_Code_Point(char32_t codePoint) {
  // The byte of the same value must really stand for this character. U+00E9 passes, but byte 0x80
  // is €, so U+0080 goes on to the search and is not found.
  if (codePoint <= 0xFF && To_Code_Point(static_cast<char>(codePoint)) == codePoint) {
    return static_cast<char>(codePoint);
  }
  const size_t special = kAnsiSpecials.find(codePoint);
  if (special == kAnsiSpecials.npos) return std::nullopt;
  return static_cast<char>(kFirstHighByte + special);
}

std::optional<char> From_Typed_Code_Point(char32_t codePoint) {
  constexpr char32_t kLastLatinControl = 0x9F;
  if (codePoint >= kFirstHighByte && codePoint <= kLastLatinControl) return std::nullopt;
  return From_Code_Point(codePoint);
}

// The view points into `bytes`, so another call with the same array overwrites it. € (U+20AC)
// becomes E2 82 AC.
std::string_view To_Utf8(char ansi, std::array<char, kLongestUtf8Character>& bytes) {
  const char32_t codePoint = To_Code_Point(ansi);
  if (codePoint < kFirstHighByte) {
    bytes[0] = ansi;
    return {bytes.data(), 1};
  }
  size_t size = 0;
  if (codePoint < 0x800) {
    bytes[size++] = static_cast<char>(0xC0 | codePoint >> 6);
  } else {
    bytes[size++] = static_cast<char>(0xE0 | codePoint >> 12);
    bytes[size++] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
  }
  bytes[size++] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return {bytes.data(), size};
}

std::string To_Utf8(std::string_view ansi) {
  std::string utf8;
  utf8.reserve(ansi.size());
  std::array<char, kLongestUtf8Character> bytes;
  for (const char byte : ansi) utf8 += To_Utf8(byte, bytes);
  return utf8;
}

std::string From_Utf8(std::string_view utf8) {
  std::string ansi;
  ansi.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto character = Decode_Multibyte(utf8);
    // A byte that begins no valid sequence is taken alone, and decoding resumes at the next. A
    // valid character is consumed whole, so it leaves one '?' at most.
    ansi += character ? From_Code_Point(character->codePoint).value_or('?') : utf8.front();
    utf8.remove_prefix(character ? character->length : 1);
  }
  return ansi;
}

std::string Oem_To_Ansi(std::string_view oem) {
  return Map_Bytes(oem, [](uint8_t byte) {
    if (byte < kFirstHighByte) return static_cast<char>(byte);
    return *From_Code_Point(kOemInAnsi[byte - kFirstHighByte]);
  });
}

std::string Ansi_To_Oem(std::string_view ansi) {
  return Map_Bytes(ansi, [](uint8_t byte) {
    if (byte < kFirstHighByte) return static_cast<char>(byte);
    const size_t place = kOem.find(To_Code_Point(static_cast<char>(byte)));
    // ƒ is found and becomes 0x9F. What kOem lacks lies between 0x80 and 0x9F, so the index below
    // stays within the look-alikes: € becomes '?'.
    if (place != kOem.npos) return static_cast<char>(kFirstHighByte + place);
    return kSpecialsInAscii[byte - kFirstHighByte];
  });
}

// Without the cast, an accented letter would be a negative index where char is signed.
char Ansi_Upper(char letter) { return kUpper[static_cast<uint8_t>(letter)]; }
char Ansi_Lower(char letter) { return kLower[static_cast<uint8_t>(letter)]; }

std::string Ansi_Upper(std::string_view text) {
  return Map_Bytes(text, [](uint8_t byte) { return kUpper[byte]; });
}

std::string Ansi_Lower(std::string_view text) {
  return Map_Bytes(text, [](uint8_t byte) { return kLower[byte]; });
}

bool Equal_Ignoring_Case(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right,
                            [](char a, char b) { return Ansi_Upper(a) == Ansi_Upper(b); });
}

}  // namespace kiv
