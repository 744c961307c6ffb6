// A chart's panes, their axes, and the lines drawn across them.
#pragma once

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kiv/chart/model/axis_values.h"
#include "kiv/toolkit/colour.h"

namespace kiv::chart {

inline constexpr size_t kMaxSeries = 6;
inline constexpr size_t kMaxPanes = 3;
inline constexpr size_t kMaxLines = 4;  // of each sort, for an axis or a series

enum AxisNumber { kAxisX, kAxisY, kSecondaryY, kSecondaryX };
inline constexpr std::array kAllAxes{kAxisX, kAxisY, kSecondaryY, kSecondaryX};

constexpr bool Is_X_Axis(AxisNumber axis) { return axis == kAxisX || axis == kSecondaryX; }

// Empty until it includes something.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();

  bool IsEmpty() const { return low > high; }
  double Span() const { return high - low; }
  bool Contains(double value) const { return value >= low && value <= high; }
  void Include(double value) { Include({value, value}); }
  void Include(Range other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
};

struct Pen {
  Colour colour = 0;
  int width = 1;
  int style = 0;  // as LineAttribute's
};

// What the program's style leaves open is none.
struct LineStyle {
  std::optional<Pen> pen;
  std::optional<Colour> text;      // of the caption beside the line
  std::optional<Colour> textBack;  // behind it
  std::optional<Colour> tagText;   // of the tag on the axis
  std::optional<Colour> tagBack;
};

enum class LineKind { Maximum = 1, Minimum, Mean, First, Last, Fixed };

struct ChartConstantLine {
  int number = 1;  // of the lines on one axis that share a number, the last is drawn
  LineKind kind = LineKind::Fixed;
  bool onXAxis = false;  // a series' line
  bool shown = true;
  double value = 0;
  std::string text;  // a template: "tag~caption"
  LineStyle style;
};

struct Separators {
  char decimal = '.';
  char thousands = ',';
};

struct DateLabel {
  double x = 0;
  std::string text;
};

// The labels of a date axis, and what they were laid out for.
struct DateLabelLayout {
  std::vector<DateLabel> labels;
  int width = 0;
  size_t pointCount = 0;
};

enum class RangeValue { Minimum, Maximum, MarginPercent, MinimumSpan };

struct ChartAxis {
  // Stores the format. On a number axis it also gives the decimals and the separators.
  void SetAxisFormat(std::string format, Separators usual);
  // True when the value changed.
  bool SetAxisRangeValue(RangeValue which, double value);
  // Holds the margin at five percent, or takes it away.
  void LockMargin(bool locked);

  ChartValueType valueType = ChartValueType::None;
  std::string title;
  double powerOfTen = 0;  // scales what is read from the program
  int minorCount = 0;     // small ticks between two labelled ones
  bool labelsLastPoint = false;
  bool reversed = false;
  bool showsPointTexts = false;

  std::string numberFormat;
  int decimals = 0;
  Separators separators;

  // Of the points, in chart units. All are 0 while the range is not valid.
  bool rangeValid = false;
  double dataMin = 0;
  double dataMax = 0;
  double dataMean = 0;

  // As the program wrote them; 0 is none.
  bool rangeSet = false;
  bool marginLocked = false;
  double fixedMin = 0;
  double fixedMax = 0;
  double marginPercent = 0;
  double minimumSpan = 0;

  // On a date X axis it counts points. Without one, the axis fits what it shows.
  std::optional<Range> view;

  std::vector<ChartConstantLine> constantLines;
  bool crosshairLabel = false;
  DateLabelLayout dateLabels;
};

struct ChartPane {
  int heightPercent = 0;
  std::array<ChartAxis, kAllAxes.size()> axes;
};

}  // namespace kiv::chart
