#include "kiv/look/colour_requests.h"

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
  if (request.fallback != SystemColour::None) *request.colour = System_Colour(request.fallback);
  status |= ColorRequest::kUsedFallback;
}

}  // namespace

void Resolve_Style(const CodeRef&, const ColorRequestList& requests,
                   const ColourTable* containerTable) {
  for (const ColorRequest& request : requests) {
    int32_t status = ColorRequest::kAskedScheme;
    *request.colour = kColourUndefined;
    if (!request.schemeOnly) Fall_Back(request, containerTable, status);
    if (request.status) *request.status = status;
  }
}

void Request_Table_Element(ColorRequestList& requests, ColourTable& table, int element) {
  for (ColourVariant variant : {ColourVariant::First, ColourVariant::Second}) {
    ColourTable::Entry& entry = table.At(variant, element);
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
