/*
 * Turns a style into a chart's colours and pens by asking for a list of scheme elements in one
 * batch and keeping only the colours that were really given. Callers read the answers back by
 * position, so the order of a list is part of its meaning. What is not given leaves the chart's
 * present colour, the chart's pen or an empty optional in its place.
 */
#include "kiv/chart/chart_style.h"

#include "kiv/look/colour_requests.h"

namespace kiv::chart {
namespace {

using enum ColourVariant;

constexpr int kUnnamedElement = 54;  // only a style's own colours reach it
constexpr Colour kRgbBits = 0x00FFFFFF;

struct Wanted {
  int element;
  ColourVariant variant = First;
};

// A style lists its colours in the order in which they are asked for.
std::vector<std::optional<Colour>> Resolve(const CodeRef& style,
                                           const std::vector<Wanted>& wanted) {
  // Sized in full before the loop, because each request keeps a pointer into this vector; growing
  // it later would leave those pointers dangling.
  std::vector<Colour> colours(wanted.size(), kColourUndefined);
  ColorRequestList requests;
  for (size_t i = 0; i < wanted.size(); ++i) {
    requests.push_back({.element = wanted[i].element,
                        .variant = wanted[i].variant,
                        .colour = &colours[i],
                        .schemeOnly = true});
  }
  Resolve_Style(style, requests);

  std::vector<std::optional<Colour>> resolved;
  for (Colour colour : colours) {
    // Three marker values count as "not given"; anything else, black included, is a real colour.
    const bool given =
        colour != kColourUndefined && colour != kColourTransparent && colour != kColourNone;
    resolved.push_back(given ? std::optional(colour) : std::nullopt);
  }
  return resolved;
}

std::optional<Pen> Pen_Of(std::optional<Colour> packed) {
  if (!packed) return std::nullopt;
  const LineAttribute line = LineAttribute::Unpack(*packed);
  return Pen{line.colour, line.width, line.style};
}

}  // namespace

std::optional<Pen> Apply_Chart_Style(const CodeRef& style, ChartColours& colours) {
  // The index of the crosshair row in the table below. Inserting or moving a row above it means
  // changing this number too.
  constexpr size_t kPenPosition = 3;
  constexpr std::pair<Wanted, Colour ChartColours::*> kColours[] = {
      {{scheme::kChartCursorLabel}, &ChartColours::tipText},
      {{scheme::kChartCursorLabel, Second}, &ChartColours::tipBack},
      {{scheme::kChartCursorLabelBorder}, &ChartColours::tipBorder},
      {{scheme::kChartCrosshair}, &ChartColours::crosshair},
      {{scheme::kWindow, Second}, &ChartColours::background},
      {{scheme::kFieldBorder}, &ChartColours::border},
      {{scheme::kChartGridLines}, &ChartColours::gridLines},
      {{scheme::kChartDiagram1}, &ChartColours::paneBack},
      {{scheme::kChartDiagram2}, &ChartColours::interlaced},
      {{scheme::kChartDiagramBorder}, &ChartColours::paneBorder},
      {{scheme::kChartAxisText}, &ChartColours::axisText},
      {{scheme::kChartAxisLine}, &ChartColours::axisLine},
      {{scheme::kFieldDisabled}, &ChartColours::legendText},
      {{scheme::kFieldDisabled, Second}, &ChartColours::legendBack},
  };
  std::vector<Wanted> wanted;
  for (const auto& entry : kColours) wanted.push_back(entry.first);
  const auto resolved = Resolve(style, wanted);
  for (size_t i = 0; i < resolved.size(); ++i) {
    // Only the low three bytes are stored, so 0x12345678 becomes 0x00345678. The pen below is
    // unpacked from the unmasked value, since its width and style would be lost here.
    if (resolved[i]) colours.*kColours[i].second = *resolved[i] & kRgbBits;
  }
  return Pen_Of(resolved[kPenPosition]);
}

void Apply_Series_Style(const CodeRef& style, ChartSeriesSlot& series) {
  const auto resolved = Resolve(style, {{kUnnamedElement}, {kUnnamedElement, Second}});
  series.colour = resolved[0];
  series.fallingColour = resolved[1];
}

LineStyle Resolve_Line_Style(const CodeRef& style, std::optional<Pen> chartPen) {
  // The unnamed element is asked for twice on purpose: the first pair takes the tag's colours and
  // the second pair the text's.
  const auto resolved = Resolve(style, {{scheme::kChartCrosshair},
                                        {kUnnamedElement},
                                        {kUnnamedElement, Second},
                                        {kUnnamedElement},
                                        {kUnnamedElement, Second}});
  return {.pen = resolved[0] ? Pen_Of(resolved[0]) : chartPen,
          .text = resolved[3],
          .textBack = resolved[4],
          .tagText = resolved[1],
          .tagBack = resolved[2]};
}

}  // namespace kiv::chart
