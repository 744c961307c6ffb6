// Comparing and searching texts. Comparisons give a negative number, 0 or a positive one, and take
// the end of a text as a NUL. To compare at most n characters, pass substr(0, n).
#pragma once

#include <optional>
#include <string_view>

namespace kiv {

// Case means that of A-Z only.
int Compare_No_Case(std::string_view a, std::string_view b);
bool Equal_No_Case(std::string_view a, std::string_view b);
bool Starts_With_No_Case(std::string_view text, std::string_view prefix);
bool Ends_With_No_Case(std::string_view text, std::string_view suffix);

// For maps whose keys have no case.
struct LessNoCase {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return Compare_No_Case(a, b) < 0;
  }
};

// Controls, punctuation, digits, letters without case, then the characters from 127 up by code.
// Compare_Collated stops at a NUL; Compare_Collated_N compares whole fields.
int Collation_Weight(char c);
int Compare_Collated(std::string_view a, std::string_view b);
int Compare_Collated_N(std::string_view a, std::string_view b);

// Runs of digits compare as 16-bit numbers, so "a9" comes before "a10". Where one text runs out,
// Compare_Natural_N gives 1 or -1 whatever follows in the other.
int Compare_Natural(std::string_view a, std::string_view b);
int Compare_Natural_N(std::string_view a, std::string_view b);

// Like find, but an empty pattern is never found.
std::size_t Find_Text(std::string_view text, std::string_view pattern);

// The length of the shorter text, when the other begins with it.
std::optional<std::size_t> Match_Prefix(std::string_view text, std::string_view other);

// The character before the pattern; 0 when it is missing or opens the text, -1 when it occurs again
// other than straight after itself.
int Char_Before_Text(std::string_view text, std::string_view pattern);

}  // namespace kiv
