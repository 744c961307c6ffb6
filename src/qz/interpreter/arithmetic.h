// One arithmetic operation on two values of one type, for statements and built-in functions.
#pragma once

#include <span>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/program/opcode.h"
#include "qz/values/decimal.h"
#include "qz/values/item_desc.h"

namespace kiv {

// `operation` is one of the six arithmetic opcodes. `a` becomes the result.
RuntimeError Decimal_Operation(Opcode operation, Decimal& a, const Decimal& b);

// `a`, `b` and `out` are of the type of `desc`, and `out` may be either of them. Integers of 16 and
// 32 bits wrap; a byte that overflows is stored cut, with RuntimeError::ArithmeticOverflow.
RuntimeError Compute_Typed_Values(Opcode operation, std::string_view a, std::string_view b,
                                  std::span<char> out, const ItemDesc& desc);

inline RuntimeError Add_Typed_Values(std::string_view a, std::string_view b, std::span<char> out,
                                     const ItemDesc& desc) {
  return Compute_Typed_Values(Opcode::Add, a, b, out, desc);
}

inline RuntimeError Divide_Typed_Values(std::string_view a, std::string_view b, std::span<char> out,
                                        const ItemDesc& desc) {
  return Compute_Typed_Values(Opcode::Divide, a, b, out, desc);
}

inline RuntimeError Remainder_Typed_Values(std::string_view a, std::string_view b,
                                           std::span<char> out, const ItemDesc& desc) {
  return Compute_Typed_Values(Opcode::Remainder, a, b, out, desc);
}

inline RuntimeError Power_Typed_Values(std::string_view a, std::string_view b, std::span<char> out,
                                       const ItemDesc& desc) {
  return Compute_Typed_Values(Opcode::Power, a, b, out, desc);
}

}  // namespace kiv
