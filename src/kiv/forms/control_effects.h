// Starting and stopping a control's display effects as its conditions change.
#pragma once

#include "kiv/forms/effect_hooks.h"
#include "qz/interpreter/hooks.h"

namespace kiv {

// None when the item has no EFECTO attribute. Can run program code.
inline std::optional<bool> Effect_Condition(const CodeRef& effects) {
  const auto& conditionHolds = Effect_Hooks().conditionHolds;
  return conditionHolds ? conditionHolds(effects) : std::nullopt;
}

// Without a condition, the effects play while the control is enabled.
inline void Follow_Effect_Condition(const CodeRef& effects, WindowHandle window, EffectStart start,
                                    std::optional<bool> holds, bool wasEnabled, bool enabled) {
  if (holds.value_or(enabled && !wasEnabled)) {
    Call_If_Set(Effect_Hooks().schedule, effects, window, start);
  } else if (holds.has_value() || enabled != wasEnabled) {
    Call_If_Set(Effect_Hooks().restartWindow, window);
  }
}

}  // namespace kiv
