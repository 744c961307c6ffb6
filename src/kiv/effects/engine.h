// What the readers of effect code, and the operations on running effects, ask of the engine.
#pragma once

#include "kiv/effects/effect_list.h"

namespace kiv {

inline constexpr EffectTime kBlinkInterval = std::chrono::milliseconds(300);

EffectList& Running_Effects();

// Adds it to the list and makes a pass, in which every stop condition is asked.
void Register_Effect(EfectoEntry entry);
// For the next pass.
void Request_Effect_End(EfectoEntry& entry);
// Flips the toggle, moves to the next image and posts VWM_EFECTO_STEP to the effect's window.
void Advance_Image_Or_Value(const EfectoEntryPtr& entry);

}  // namespace kiv
