// A chart: its panes with their axes, and its series. Flag words are raw.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "qz/program/code_ref.h"
#include "qz/program/numbers.h"

namespace kiv {

struct ChartAxisLineDef {
  int32_t kind = 0;  // its number from 1; -1 is the crosshair label
  uint16_t label = 0;
  CodeRef value;
  CodeRef text;
  CodeRef condition;
  CodeRef style;
};

struct ChartAxisDef {
  uint16_t flags = 0;
  CodeRef mode;
  CodeRef title;
  CodeRef numberFormat;
  CodeRef minimum;  // a list
  CodeRef maximum;  // a list
  CodeRef marginPercent;
  CodeRef minimumSpan;
  CodeRef powerOfTen;
  std::vector<ChartAxisLineDef> lines;
};

struct ChartPaneDef {
  std::array<std::optional<ChartAxisDef>, 5> axes;  // X, Y, secondary Y, secondary X, unused
  uint16_t heightPercent = 0;
};

struct ChartSeriesLineDef {
  int32_t number = 0;
  CodeRef text;
  CodeRef condition;
  CodeRef style;
  int32_t kind = 0;  // 1 to 6 on the Y side, 11 to 16 on the X side
};

struct ChartCalcLineDef {
  int32_t kind = 0;
  CodeRef text;
  CodeRef condition;
  CodeRef procedure;  // a cursor-event block
};

struct ChartSeriesDef {
  static constexpr size_t kMaxLines = 4;  // of each sort

  uint16_t flags = 0;
  CodeRef name;
  std::array<CodeRef, 5> values;  // X, then Y1 to Y4
  CodeRef textX;
  CodeRef textY;
  std::vector<ChartSeriesLineDef> lines;
  std::vector<ChartCalcLineDef> calcLines;
  CodeRef style;
  CodeRef hidden;
  CodeRef exclusion;
  CodeRef firstPoints;
  CodeRef visibility;
  CodeRef parameter;  // the period, or the candles' origin
  CodeRef candleWidth;
  uint16_t xAxis = 0;
  uint16_t yAxis = 0;
  FileNumber file = 0;
  ViewNumber view = 0;
};

struct ChartDef {
  uint16_t flags = 0;
  uint16_t seriesCount = 0;  // as declared; `series` has those that are there
  CodeRef appearanceFile;
  CodeRef mode;
  CodeRef style;
  std::array<std::optional<ChartPaneDef>, 3> panes;
  std::vector<ChartSeriesDef> series;
};

}  // namespace kiv
