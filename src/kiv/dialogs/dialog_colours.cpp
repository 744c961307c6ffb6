/*
 * Looks up scheme elements as text and background pairs and groups them into the sets that the
 * dialogs and their buttons paint with. Every lookup goes through On_Button_Face, and nothing is
 * cached, so each call resolves the colours again.
 */
#include "kiv/dialogs/dialog_colours.h"

namespace kiv {
namespace {

ColourPair On_Button_Face(int element, SystemColour text = SystemColour::ButtonText) {
  ColourPair pair;
  ColorRequestList requests;
  // This only adds the request; Resolve_Style fills the pair, so it has to run before the return.
  Request_Pair(requests, pair, element, text, SystemColour::ButtonFace);
  Resolve_Style({}, requests);
  return pair;
}

}  // namespace

ButtonColorSet Dialog_Button_Colours() {
  // Every button that isn't primary, such as No or Retry, shares the Cancel element's colours.
  return {.plain = On_Button_Face(scheme::kCancelButton),
          .plainHot = On_Button_Face(scheme::kCancelButtonHover),
          .primary = On_Button_Face(scheme::kAcceptButton),
          .primaryHot = On_Button_Face(scheme::kAcceptButtonHover),
          .surround = Dialog_Face_Colours().back};
}

ColourPair Dialog_Face_Colours() {
  return On_Button_Face(scheme::kWindow, SystemColour::WindowText);
}

FileDialogColours File_Dialog_Colours() {
  using namespace scheme;
  return {.accept = {.enabled = On_Button_Face(kAcceptButton),
                     .disabled = On_Button_Face(kAcceptButtonDisabled, SystemColour::GrayText),
                     .hot = On_Button_Face(kAcceptButtonHover),
                     .pressed = On_Button_Face(kAcceptButtonClick)},
          .cancel = {.enabled = On_Button_Face(kCancelButton),
                     .disabled = On_Button_Face(kCancelButtonDisabled, SystemColour::GrayText),
                     .hot = On_Button_Face(kCancelButtonHover),
                     .pressed = On_Button_Face(kCancelButtonClick)}};
}

}  // namespace kiv
