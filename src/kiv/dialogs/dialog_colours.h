// The colours that the run-time's own dialogs take from the colour scheme.
#pragma once

#include "kiv/look/colour_requests.h"

namespace kiv {

// "Primary" buttons are OK and Yes; "hot" is while the pointer is over one.
struct ButtonColorSet {
  ColourPair plain;
  ColourPair plainHot;
  ColourPair primary;
  ColourPair primaryHot;
  Colour surround = kColourUndefined;  // around the rounded face
};

// The surround is the dialog's background.
ButtonColorSet Dialog_Button_Colours();
ColourPair Dialog_Face_Colours();

struct ButtonStateColours {
  ColourPair enabled;
  ColourPair disabled;
  ColourPair hot;
  ColourPair pressed;
};

struct FileDialogColours {
  ButtonStateColours accept;
  ButtonStateColours cancel;
};

FileDialogColours File_Dialog_Colours();

}  // namespace kiv
