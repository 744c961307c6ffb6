#include "qz/base/text_tokens.h"

#include "qz/base/text.h"

namespace kiv {
namespace {

bool Starts_With_Member(std::string_view text, std::string_view set) {
  return !text.empty() && set.find(text.front()) != std::string_view::npos;
}

// Takes the cursor's first characters, or as many as there are.
std::string_view Take(std::string_view& cursor, std::size_t count) {
  const std::string_view taken = cursor.substr(0, count);
  cursor.remove_prefix(taken.size());
  return taken;
}

// From the opening quote at the cursor to past the closing one.
std::string_view Take_Quoted(std::string_view& cursor) {
  const char quote = Take(cursor, 1).front();
  const std::string_view content = Take(cursor, cursor.find(quote));
  Take(cursor, 1);
  return content;
}

}  // namespace

std::vector<std::string_view> Split_Text(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  do {
    pieces.push_back(Take(text, text.find(separator)));
  } while (!Take(text, 1).empty());
  return pieces;
}

std::string_view Get_Token(std::string_view text, char separator, int index) {
  if (index < 0) return {};
  for (; index > 0 && !text.empty(); --index) {
    Take(text, text.find(separator));
    Take(text, 1);
  }
  return Copy_Until_Char(text, separator);
}

Word Read_Word(std::string_view& cursor, std::size_t limit, std::string_view separators) {
  cursor = Skip_Blanks(cursor);
  if (cursor.empty()) return {};
  const char first = cursor.front();
  const bool quoted = Starts_With_Member(cursor, kDefaultQuotes);
  if (quoted) cursor.remove_prefix(1);

  std::string_view word = Take(cursor, std::min(cursor.find_first_of(separators), limit));
  cursor = Skip_Chars_In(cursor, separators);
  word = Trim_Right(word, kBlanksAndTabs);
  if (quoted && word.ends_with(first)) word.remove_suffix(1);
  return {std::string(word), first};
}

std::optional<std::string> Read_Token(std::string_view& cursor, std::string_view separators,
                                      std::string_view quotes) {
  cursor = Skip_Chars_In(cursor, separators);
  if (cursor.empty()) return std::nullopt;
  const std::string_view token = Starts_With_Member(cursor, quotes)
                                     ? Take_Quoted(cursor)
                                     : Take(cursor, cursor.find_first_of(separators));
  cursor = Skip_Chars_In(cursor, separators);
  return std::string(token);
}

std::string Read_Field(std::string_view& cursor, std::string_view separators,
                       std::string_view quotes) {
  std::string field;
  if (Starts_With_Member(cursor, quotes) && !Starts_With_Member(cursor, separators)) {
    const char quote = cursor.front();
    field = Take_Quoted(cursor);
    while (cursor.starts_with(quote)) {
      field += quote;
      field += Take_Quoted(cursor);
    }
  } else {
    field = Take(cursor, cursor.find_first_of(separators));
  }
  if (Starts_With_Member(cursor, separators)) cursor.remove_prefix(1);
  return field;
}

}  // namespace kiv
