// A spreadsheet's number formats, between their invariant form ("#,##0.00", "dd/mm/yyyy") and the
// user's regional one ("#.##0,00", "dd/mm/aaaa"), in which they travel through the queue.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/user_locale.h"

namespace kiv {

// Passes the format's codes through `rewrite`. Quoted and escaped text, brackets, "General" and
// "AM/PM" are not codes.
std::string Rewrite_Format_Codes(std::string_view format, const std::function<char(char)>& rewrite);

// With 'a', or with 'y', for every year letter.
std::string With_Year_Letter(std::string_view format, char letter);

// Whether the user's spreadsheet writes years with 'a'.
bool Has_Spanish_Year_Letter(const UserLocale& locale);

// Separators change only in a format that consists of well grouped digit places.
std::string Regional_Format(std::string_view invariant, const UserLocale& locale);
std::string Invariant_Format(std::string_view regional, const UserLocale& locale);

}  // namespace kiv
