#include "kiv/forms/form_hooks.h"

#include "qz/interpreter/hooks.h"

namespace kiv {

FormHooks& Form_Hooks() {
  static FormHooks hooks;
  return hooks;
}

void Hide_Message_Tips() { Call_If_Set(Form_Hooks().hideTips); }

}  // namespace kiv
