// Conversions between the value types. All but a few short cuts go through text.
//
// A value is its stored bytes; one shorter than its descriptor's length reads as if zero-filled,
// except a binary integer that has only some of the bytes of its type: that holds no number. A
// text ends at its first zero byte. An output span is written for the descriptor's length, and must
// not overlap the input. Errors are returned, never raised; 1007 (integer digits were cut) is a
// warning after which the value is complete. Conversions of numbers do not allocate.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/values/item_desc.h"

namespace kiv {

// Checks the text against the type and fits it to the item. A failure leaves `out` cleared.
RuntimeError Text_To_Value(std::span<char> out, std::string_view text, const ItemDesc& to);

// Integers and numeric texts are normalised, so an integer zero is the empty text. Floating values
// show their significant digits. Types without a text form give an empty text, and so does an
// integer that holds no number.
std::string Value_To_Text(std::string_view value, const ItemDesc& from);
// The same, but an integer that holds no number is error 1000.
RuntimeError Value_To_Text(std::string_view value, const ItemDesc& from, std::string& text);

// The same without normalising: a numeric text keeps its blanks and zeros, and zero is "0".
std::string Value_To_Text_Raw(std::string_view value, const ItemDesc& from);

// Value_To_Text, but a binary zero is "0" when the item asks for that and nothing else.
std::string Value_To_Plain_Text(std::string_view value, const ItemDesc& from);
RuntimeError Value_To_Plain_Text(std::string_view value, const ItemDesc& from, std::string& text);

// Binary integers convert among themselves by truncation, without an error. Into anything else, an
// integer that holds no number is error 1000 and leaves `out` cleared.
RuntimeError Convert_Value(std::span<char> out, std::string_view value, const ItemDesc& to,
                           const ItemDesc& from);

// The significant digits of floating values in text; start-up sets it from the program's digits.
void Set_Float_Digits(int digits);

// Binary integers (types 1 to 5) in their stored form. Storing truncates to the type's width.
std::int64_t Load_Integer(std::string_view value, ValueType type);
void Store_Integer(std::span<char> out, std::int64_t number, ValueType type);

// Floating values (types 6 and 7) in their stored form.
double Load_Floating(std::string_view value, ValueType type);
void Store_Floating(std::span<char> out, double number, ValueType type);

}  // namespace kiv
