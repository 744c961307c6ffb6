// What a label shows, and what it is measured by.
#pragma once

#include <string>
#include <string_view>

#include "qz/program/object_def.h"

namespace kiv {

// The numbers are those of the definition.
enum class LabelAlignment { Left = 1, Right = 2, Centre = 3 };

struct LabelText {
  std::string shown;     // with the "&" of its mnemonic
  std::string measured;  // as it appears
  LabelAlignment alignment = LabelAlignment::Left;
  bool numeric = false;  // a number, a date or a time
  int room = 0;          // the characters that its data item takes, or the literal's own
};

// Whether an "&" in the label's text marks a mnemonic.
bool Has_Mnemonic_Marks(const ObjectItem& item);

// Can run program code.
LabelText Evaluate_Label_Text(const ObjectDef& label);

// At most `limit` of the zeros that end the decimals, or all with 0; and a point left bare.
std::string_view Trim_Decimal_Zeros(std::string_view text, char point, int limit);

}  // namespace kiv
