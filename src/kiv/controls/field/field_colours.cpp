/*
 * Works out a field's colours in two steps. Resolve asks once for the colours of the five field
 * states and of the button, and notes which were given and which are only fallbacks. Field_Colours
 * then combines them for the state at hand, without asking again. The given marks matter as much
 * as the colours, since a colour that was not given lets the one below it show or is replaced by a
 * tint of it.
 */
#include "kiv/controls/field/field_colours.h"

#include <algorithm>
#include <array>

#include "kiv/look/colour_tints.h"

namespace kiv {
namespace {

bool Is_Given(int32_t status) { return (status & ColorRequest::kUsedFallback) == 0; }

// The arrow's colour, the button's and the background's are asked for; any of them that is given
// makes the button paint itself in the button's colour. The arrow keeps the system's.
std::optional<Colour> Button_Face(const CodeRef& style, const ColourTable* container,
                                  bool editable) {
  const int element = editable ? scheme::kButton : scheme::kButtonDisabled;
  ColourPair button;
  Colour background = kColourUndefined;
  // The places follow the order of the requests: the button's text, its face, then the background.
  // The test of the face below relies on this.
  std::array<int32_t, 3> statuses{};
  ColorRequestList requests;
  Request_Pair(requests, button, element, SystemColour::ButtonText, SystemColour::ButtonFace);
  requests.push_back({editable ? SystemColour::Window : SystemColour::ButtonFace,
                      editable ? scheme::kField : scheme::kFieldDisabled, ColourVariant::Second,
                      &background});
  for (size_t i = 0; i < requests.size(); ++i) requests[i].status = &statuses[i];
  Resolve_Style(style, requests, container);
  if (std::ranges::none_of(statuses, Is_Given)) return std::nullopt;
  // A transparent face counts as not given here, and the button gets the system's face colour
  // instead.
  const bool faceGiven = Is_Given(statuses[1]) && button.back != kColourTransparent;
  return faceGiven ? button.back : System_Colour(SystemColour::ButtonFace);
}

// A focus colour that is only the system's own gives way to that of the entry state.
Colour Focus_Colour(Colour focused, SystemColour plain, bool entryGiven, Colour entry) {
  // The comparison is by value, so a focus colour set explicitly to the system's own also gives
  // way.
  return focused == System_Colour(plain) && entryGiven ? entry : focused;
}

}  // namespace

FieldStyle FieldStyle::Resolve(const CodeRef& code, const ColourTable* container, bool editable) {
  FieldStyle style;
  // Both loops below walk this table, so the requests and the statuses read back stay in step.
  const std::array<std::pair<Element*, int>, 5> elements{{
      {&style.entry, scheme::kField},
      {&style.displayOnly, scheme::kFieldDisabled},
      {&style.incomplete, scheme::kFieldRequired},
      {&style.focused, scheme::kFieldFocused},
      {&style.modified, scheme::kFieldModified},
  }};
  ColorRequestList requests;
  for (const auto& [element, number] : elements) {
    Request_Pair(requests, element->colours, number, SystemColour::WindowText,
                 SystemColour::Window);
  }
  // Sized in full before any address is taken, as the requests keep pointers into it. Five
  // elements with a text and a background each make ten.
  std::vector<int32_t> statuses(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) requests[i].status = &statuses[i];
  Resolve_Style(code, requests, container);

  auto status = statuses.begin();
  for (const auto& [element, number] : elements) {
    element->textGiven = Is_Given(*status++);
    element->backGiven = Is_Given(*status++);
    Colour& back = element->colours.back;
    // The field paints its own background, so a transparent one becomes the window colour.
    if (back == kColourTransparent) back = System_Colour(SystemColour::Window);
  }
  style.buttonFace = Button_Face(code, container, editable);
  return style;
}

// The states are applied in turn, each over the result of the one before: entry or display-only,
// incomplete, focused, modified. For a field that is both incomplete and focused, a given focus
// background wins; without one, the incomplete background is lightened.
ColourPair Field_Colours(const FieldStyle& style, const FieldState& state) {
  const FieldStyle::Element& entry = style.entry;
  ColourPair colours = state.editable ? entry.colours : style.displayOnly.colours;
  // A text colour given for entry also holds for a field that cannot be edited, ahead of the
  // display-only one.
  if (entry.textGiven) colours.text = entry.colours.text;

  if (const auto& incomplete = style.incomplete; state.incomplete && state.editable) {
    if (incomplete.textGiven) colours.text = incomplete.colours.text;
    colours.back = incomplete.backGiven ? incomplete.colours.back : Colour_Shift_Cool(colours.back);
  }
  if (const auto& focused = style.focused; state.focused) {
    if (focused.textGiven) {
      colours.text = Focus_Colour(focused.colours.text, SystemColour::WindowText, entry.textGiven,
                                  entry.colours.text);
    }
    colours.back = focused.backGiven ? Focus_Colour(focused.colours.back, SystemColour::Window,
                                                    entry.backGiven, entry.colours.back)
                                     : Colour_Shift_Light(colours.back);
  }
  // Comes last, so a modified field keeps its text colour even with the focus. Its background is
  // not touched.
  if (state.modified && style.modified.textGiven) colours.text = style.modified.colours.text;
  return colours;
}

}  // namespace kiv
