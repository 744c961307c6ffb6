// Splitting texts. The readers take a cursor and move it past what they read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

inline constexpr std::string_view kDefaultSeparators = " \t\n\r";
inline constexpr std::string_view kDefaultQuotes = "\"'";

// Every piece between separators, empty ones too. An empty text has none.
std::vector<std::string_view> Split_Text(std::string_view text, char separator);

// The piece with that index, from 0; empty when there is none.
std::string_view Get_Token(std::string_view text, char separator, int index);

struct Word {
  std::string text;
  char first = '\0';  // the opening quote or the first character; NUL at the end of the text
};

// A word of at most `limit` characters; what is left of a longer one is the next word. Quotes
// around it are removed, but do not protect a separator.
Word Read_Word(std::string_view& cursor, std::size_t limit, std::string_view separators);

// Runs of separators count as one, and a quoted token may hold them. Nothing at the end.
std::optional<std::string> Read_Token(std::string_view& cursor,
                                      std::string_view separators = kDefaultSeparators,
                                      std::string_view quotes = kDefaultQuotes);

// Every separator ends a field, so fields may be empty. In a quoted one a doubled quote is a quote.
std::string Read_Field(std::string_view& cursor, std::string_view separators = kDefaultSeparators,
                       std::string_view quotes = kDefaultQuotes);

}  // namespace kiv
