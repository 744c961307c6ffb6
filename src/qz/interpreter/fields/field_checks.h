// The checks that a field's value must pass. They can run program code. Interpreter thread only.
#pragma once

#include <string>
#include <string_view>

#include "qz/interpreter/control_code.h"
#include "qz/interpreter/fields/field_item.h"
#include "qz/interpreter/value.h"

namespace kiv {

// Whether the value is permitted. When it is not, a beep and a tip have told the user what is.
Evaluated<bool> Option_Check(const ValueView& value, const ObjectItem& item);
Evaluated<bool> Range_Check(const ValueView& value, const ObjectItem& item);

// 3028 for a number that is no multiple of the item's step, 3057 when either is not a number.
RuntimeError Step_Check(std::string_view number, const ObjectItem& item);

struct CheckOutcome {
  bool permitted = true;                    // when false, the validation procedure has not run
  ControlCode control = ControlCode::None;  // how the validation procedure ended
};

// The checks that the item asks for, unless they are skipped, and then its validation procedure.
CheckOutcome Field_Checks(const ValueView& value, const ObjectItem& item, bool skipChecks);

// The integer after or before `text` (direction above 0 or not), moved into the permitted ranges.
std::string Spin_Field_Step(std::string_view text, int direction, const ObjectDef& field);

}  // namespace kiv
