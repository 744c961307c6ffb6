/*
 * Cuts a line into tokens by moving a view forward over it, so each result points into the
 * caller's text and lives no longer.
 */
#include "kivd/tokens.h"

#include <algorithm>

#include "qz/base/text.h"

namespace kiv::kivd {
namespace {

constexpr std::string_view kSeparators = " \t,;";

std::string_view Skip_Separators(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of(kSeparators), text.size()));
}

bool Begins_With_Quote(std::string_view text) { return text.find_first_of("\"'`") == 0; }

}  // namespace

std::string_view Tokens::Next_Token() {
  rest_ = Skip_Separators(rest_);
  std::string_view ends = kSeparators;
  if (Begins_With_Quote(rest_)) {
    ends = rest_.substr(0, 1);
    rest_.remove_prefix(1);
  }
  const std::string_view token = rest_.substr(0, rest_.find_first_of(ends));
  // Takes the closing quote or separator along; a token that ends the line has none.
  rest_.remove_prefix(std::min(token.size() + 1, rest_.size()));
  return token;
}

std::string_view Tokens::Rest_Of_Line() const {
  const std::string_view rest = Skip_Separators(rest_);
  const std::string_view trimmed = Trim_Right(rest, kSeparators);
  // The next quote of the same kind must be the last character: "a b" loses its quotes, "a" "b"
  // keeps them.
  const bool oneQuotedText =
      Begins_With_Quote(rest) && trimmed.find(rest.front(), 1) == trimmed.size() - 1;
  return oneQuotedText ? trimmed.substr(1, trimmed.size() - 2) : rest;
}

}  // namespace kiv::kivd
