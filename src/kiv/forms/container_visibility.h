#pragma once

#include "kiv/forms/control.h"
#include "qz/interpreter/evaluate.h"

namespace kiv {

// For a control made from a container: by its condition, or else with the window before it if it
// asks for that. Can run program code.
inline bool Container_Is_Hidden(const CVentanaControl& control) {
  constexpr uint16_t kHiddenWithPrevious = 0x0004;  // of ObjectContainer::flags4
  const ObjectDef& definition = control.GetDefinition();
  if (definition.attr.conditionFlags & ObjectAttr::kHasHideCondition) {
    return Eval_Expr_Int(definition.attr.hideCondition) != 0;
  }
  return (definition.container.flags4 & kHiddenWithPrevious) && control.IsPrevSiblingHidden();
}

}  // namespace kiv
