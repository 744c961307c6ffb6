// A date axis has one place for each point. This chooses the points that get a label, and how much
// of the date each label shows.
#pragma once

#include <functional>

#include "kiv/chart/model/series.h"

namespace kiv::chart {

// Writes an OLE date by a pattern such as "dd/MM/yy".
using DateFormatter = std::function<std::string(double date, std::string_view pattern)>;

enum Granularity { kTime, kDayAndTime, kDay, kMonthAndDay, kYearAndMonth };
using LabelFormats = std::array<std::string, kYearAndMonth + 1>;

// Each is cut out of the axis' format, if that has the letters.
LabelFormats Setup_Label_Formats(std::string_view axisFormat);

// The pattern of a point's full label.
std::string_view Point_Label_Format(const ChartAxis& axis);

struct LabelledStretch {
  size_t first = 0;  // of the nodes
  size_t end = 0;
  size_t pointCount = 0;  // which sets the spacing
  int width = 0;          // in pixels
};

std::vector<DateLabel> Compute_Date_Labels(const PointList& nodes, const LabelledStretch& stretch,
                                           const ChartAxis& axis, const DateFormatter& format);

}  // namespace kiv::chart
