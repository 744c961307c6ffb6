// Compiled colours: the style code of a definition, and the line operands of grids and reports.
// Evaluating their operands can run program code.
//
// style    colour* 127, in which may stand:  12, u16 length, condition, colour*, [13, colour*]
//                                            15, u8 element, [colour, [colour]]
// colour   10  |  11  |  code, [u16 length], operand
#pragma once

#include <cstdint>
#include <vector>

#include "kiv/look/colour_scheme.h"
#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/errors.h"

namespace kiv {

enum class StyleCode : uint8_t {
  SchemeFirst = 6,  // 6 to 8: the operand is an element of the scheme
  SchemeSecond = 7,
  SchemeBoth = 8,
  Raw = 9,
  Undefined = 10,
  Transparent = 11,
  Condition = 12,
  Else = 13,
  ElementPair = 15,
  End = 127,
};

enum class ColourOperands { WithLengths, Bare };

struct StyleColours {
  struct Pair {
    int element = 0;
    Colour first = kColourUndefined;
    Colour second = kColourUndefined;
  };

  std::vector<Colour> inOrder;
  std::vector<Pair> byElement;
};

// Stops after `wanted` colours in order. The cursor passes the end code when that comes next.
StyleColours Read_Style_Code(CodeCursor& code, ColourOperands operands, size_t wanted);

struct LineOperand {
  LineAttribute line;  // of StyleCode::Raw: the packed word as its colour, and nothing else
  StyleCode code{};
  bool known = true;                         // false for a code that gives no line
  ErrorAction action = ErrorAction::Ignore;  // of a failed expression, which has been raised

  bool Ok() const { return known && action == ErrorAction::Ignore; }
};

// The cursor passes the operand.
LineOperand Parse_Colour_Operand(CodeCursor& code);

}  // namespace kiv
