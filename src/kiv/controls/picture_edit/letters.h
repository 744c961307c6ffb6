// What picture edits count as letters, and how they change their case and code page.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

enum class LetterCase { AsTyped, Upper, Lower };

// Names need blanks and punctuation, so those are letters too.
bool Is_Edit_Letter(char c);

// Capitals lose the acute accent: á becomes A.
char With_Case(char c, LetterCase letterCase);

// Without line breaks and the control characters 1 to 8.
std::string StripControlChars(std::string_view text);

}  // namespace kiv
