// The colours of a field in each of its states.
#pragma once

#include <optional>

#include "kiv/look/colour_requests.h"

namespace kiv {

// What the field's style, the scheme and its container say. Resolving it can run program code.
struct FieldStyle {
  struct Element {
    ColourPair colours;
    // By the style or the scheme, instead of being inherited.
    bool textGiven = false;
    bool backGiven = false;
  };

  static FieldStyle Resolve(const CodeRef& style, const ColourTable* container, bool editable);

  Element entry;
  Element displayOnly;
  Element incomplete;
  Element focused;
  Element modified;
  std::optional<Colour> buttonFace;  // of a list's arrow and of a spin
};

struct FieldState {
  bool editable = false;
  bool incomplete = false;
  bool focused = false;
  bool modified = false;
};

ColourPair Field_Colours(const FieldStyle& style, const FieldState& state);

}  // namespace kiv
