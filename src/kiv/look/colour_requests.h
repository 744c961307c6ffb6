// How windows and controls ask for their colours: a list of requests, resolved against a style
// code, the colour scheme, the container's table and the system colours, in that order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kiv/look/colour_scheme.h"
#include "kiv/toolkit/colour.h"
#include "qz/interpreter/code_cursor.h"

namespace kiv {

// A style's "no colour". Controls take it for the system's window colour, which lets the parent
// show.
inline constexpr Colour kColourTransparent = 0x01000001;

// The colours that a form or a tab container hands down to the controls inside it.
struct ColourTable {
  static constexpr int kElementCount = 54;

  struct Entry {
    Colour colour = kColourUndefined;
    int32_t disabled = 1;

    bool Counts() const { return colour != kColourUndefined && disabled == 0; }
  };

  Entry& At(ColourVariant variant, int element) {
    return entries[static_cast<size_t>(variant)][element];
  }
  const Entry& At(ColourVariant variant, int element) const {
    return entries[static_cast<size_t>(variant)][element];
  }

  std::array<std::array<Entry, kElementCount>, 2> entries{};
};

struct ColorRequest {
  // Bits of the status word.
  static constexpr int32_t kUsedFallback = 1;
  static constexpr int32_t kAskedScheme = 2;

  SystemColour fallback = SystemColour::None;
  int element = 0;  // of the colour scheme
  ColourVariant variant = ColourVariant::First;
  Colour* colour = nullptr;
  int32_t* status = nullptr;
  bool schemeOnly = false;
  bool skinColour = false;  // a skin replaces the system colours, so both fallbacks agree
  // For an entry of a container's table: its own element, by which a style's pairs also reach it.
  std::optional<int> tableElement;
};

using ColorRequestList = std::vector<ColorRequest>;

// Writes every request's colour and status. The style code may be absent, and can run program code.
void Resolve_Style(const CodeRef& style, const ColorRequestList& requests,
                   const ColourTable* containerTable = nullptr);

// The same for the colour list of a display effect, whose operands carry no lengths. The cursor
// passes the list.
void Resolve_Colour_List(CodeCursor& list, const ColorRequestList& requests);

// The usual pair of requests: the text and the background of one element.
struct ColourPair {
  Colour text = kColourUndefined;
  Colour back = kColourUndefined;

  friend bool operator==(ColourPair, ColourPair) = default;
};
void Request_Pair(ColorRequestList& requests, ColourPair& pair, int element,
                  SystemColour textFallback, SystemColour backFallback);

// An undefined colour becomes that of its index, or kColourNone with SystemColour::None.
void Resolve_System_Colours(SystemColour firstIndex, Colour& first, SystemColour secondIndex,
                            Colour& second);

// Adds the two requests that fill one element of a container's table.
void Request_Table_Element(ColorRequestList& requests, ColourTable& table, int element);

}  // namespace kiv
