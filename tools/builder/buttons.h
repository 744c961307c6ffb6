// What a button of a form can be besides a caption with a handler.
#pragma once

#include "builder/forms.h"

namespace kiv::builder {

// It accepts the form, and is enabled only while the required fields are filled.
inline ObjectHandle Accepting(const ObjectHandle& button) {
  button.Def().item.modeFlags |= 1 << 9;
  return button;
}

inline ObjectHandle Cancelling(const ObjectHandle& button) {
  button.Def().item.modeFlags |= 2 << 9;
  return button;
}

}  // namespace kiv::builder
