// Comparing values.
#pragma once

#include <string_view>

#include "qz/interpreter/scratch.h"
#include "qz/interpreter/value.h"

namespace kiv {

// -1, 0 or 1 for two values of the type of `desc`.
Evaluated<int> Compare_Values(std::string_view a, std::string_view b, const ItemDesc& desc);

// Brings both to the type with the higher code and to one length; `a.desc` then describes both.
// What is converted or extended lives in buffers of `scope`.
RuntimeError Unify_Compare_Types(ValueView& a, ValueView& b, ScratchScope& scope);

// Both steps. Types that cannot be brought together give RuntimeError::IncomparableTypes.
Evaluated<int> Compare_Values(const ValueView& a, const ValueView& b);

// Whether each character of the pattern is '?' or the one that `text` has in its place.
bool Fits_Pattern(std::string_view text, std::string_view pattern);

}  // namespace kiv
