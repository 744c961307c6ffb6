// How a filter compares a text field with its value.
#pragma once

#include <string_view>

namespace kiv {

// 0 when the field matches; otherwise below or above 0, as the first characters that differ.
//
//   %            any run of characters      [abc]  one of these; there are no ranges
//   *            any one character          [^abc] one that is none of these
//   @BITSw,i,=v  the field's i-th group of w bits is v, whatever else the pattern says
//
// It costs at most the product of the two lengths, whoever wrote the pattern.
int Pattern_Compare(std::string_view field, std::string_view pattern);

}  // namespace kiv
