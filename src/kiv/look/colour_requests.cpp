/*
 * Fills in lists of requested colours, each request pointing at the variable that receives its
 * result. A colour is sought first in the style's own operands, then in the scheme, then in the
 * container's table and last among the system colours, unless the request stops at the scheme.
 * Callers build the list with Request_Pair or Request_Table_Element and then resolve it, so the
 * variables must stay in place until that is done.
 */
#include "kiv/look/colour_requests.h"

#include "kiv/look/style_code.h"

namespace kiv {
namespace {

// Every entry of a container's table is looked up in the scheme under this one element.
constexpr int kTableSchemeElement = 2;

void Fall_Back(const ColorRequest& request, const ColourTable* table, int32_t& status) {
  if (table && request.element >= 0 && request.element < ColourTable::kElementCount) {
    if (const auto& entry = table->At(request.variant, request.element); entry.Counts()) {
      *request.colour = entry.colour;
      return;
    }
  }
  // Without a system fallback the colour stays undefined, yet the status still says that the
  // fallback was reached. A colour from the table returns earlier and leaves no such mark.
  if (request.fallback != SystemColour::None) *request.colour = System_Colour(request.fallback);
  status |= ColorRequest::kUsedFallback;
}

Colour Paired_Colour(const StyleColours& style, int element, ColourVariant variant, Colour colour) {
  for (const StyleColours::Pair& pair : style.byElement) {
    const Colour given = variant == ColourVariant::First ? pair.first : pair.second;
    // The last matching pair wins, and an undefined colour in a pair does not undo an earlier one.
    if (pair.element == element && given != kColourUndefined) colour = given;
  }
  return colour;
}

Colour Styled_Colour(const StyleColours& style, size_t position, const ColorRequest& request) {
  // A colour given by position is the weakest: one given for the request's element replaces it,
  // and one given for its table element replaces both.
  Colour colour = position < style.inOrder.size() ? style.inOrder[position] : kColourUndefined;
  colour = Paired_Colour(style, request.element, request.variant, colour);
  if (request.tableElement) {
    colour = Paired_Colour(style, *request.tableElement, request.variant, colour);
  }
  return colour;
}

void Resolve(const StyleColours& style, const ColorRequestList& requests,
             const ColourTable* table) {
  for (size_t i = 0; i < requests.size(); ++i) {
    const ColorRequest& request = requests[i];
    int32_t status = 0;
    *request.colour = Styled_Colour(style, i, request);
    if (*request.colour == kColourUndefined) {
      status = ColorRequest::kAskedScheme;
      *request.colour = Scheme_Color_Value(request.element, request.variant);
    }
    if (*request.colour == kColourUndefined && !request.schemeOnly) {
      Fall_Back(request, table, status);
    }
    if (request.status) *request.status = status;
  }
}

void Default_To_System(SystemColour index, Colour& colour) {
  if (colour != kColourUndefined) return;
  // A negative index stands for no colour at all and must not be looked up as a system colour.
  colour = static_cast<int>(index) < 0 ? kColourNone : System_Colour(index);
}

}  // namespace

void Resolve_Style(const CodeRef& style, const ColorRequestList& requests,
                   const ColourTable* containerTable) {
  // The style's own operands may replace the definition that holds it.
  const CodeRef pinned = style;
  CodeCursor code(pinned);
  Resolve(Read_Style_Code(code, ColourOperands::WithLengths, requests.size()), requests,
          containerTable);
}

void Resolve_Colour_List(CodeCursor& list, const ColorRequestList& requests) {
  Resolve(Read_Style_Code(list, ColourOperands::Bare, requests.size()), requests, nullptr);
}

void Request_Pair(ColorRequestList& requests, ColourPair& pair, int element,
                  SystemColour textFallback, SystemColour backFallback) {
  // Text goes before back because bare colours are matched by position. Two pairs requested in
  // turn take positions 0 and 1, then 2 and 3.
  requests.push_back({textFallback, element, ColourVariant::First, &pair.text});
  requests.push_back({backFallback, element, ColourVariant::Second, &pair.back});
}

void Resolve_System_Colours(SystemColour firstIndex, Colour& first, SystemColour secondIndex,
                            Colour& second) {
  Default_To_System(firstIndex, first);
  Default_To_System(secondIndex, second);
}

void Request_Table_Element(ColorRequestList& requests, ColourTable& table, int element) {
  for (ColourVariant variant : {ColourVariant::First, ColourVariant::Second}) {
    ColourTable::Entry& entry = table.At(variant, element);
    // The old colour is cleared first, and it stays undefined if neither style nor scheme gives
    // one. The status lands in disabled, which is 0 when the style itself gave the colour.
    entry = {.colour = kColourUndefined, .disabled = 0};
    requests.push_back({.element = kTableSchemeElement,
                        .variant = variant,
                        .colour = &entry.colour,
                        .status = &entry.disabled,
                        .schemeOnly = true,
                        .tableElement = element});
  }
}

}  // namespace kiv
