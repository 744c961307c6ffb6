// What the flag bits and the codes of a chart's definition mean.
#pragma once

#include <cstdint>

namespace kiv::chart_flags {

// ChartDef::flags
inline constexpr uint16_t kHasChartStyle = 0x0001;

// ChartAxisDef::flags. The type's code is 1 number, 2 time, 3 date, 4 both or 5 text.
inline constexpr uint16_t kReversed = 0x0010;
inline constexpr uint16_t kValueTypeMask = 0x00E0;
inline constexpr int kValueTypeShift = 5;
inline constexpr int kLastValueType = 5;
inline constexpr uint16_t kLabelsLastPoint = 0x0100;

// ChartAxisLineDef::kind
inline constexpr int32_t kCrosshairLine = -1;

// The byte that ends an axis' list of a bound, its step and its limit.
inline constexpr uint8_t kEndOfRange = '?';

// ChartSeriesDef::flags. The derived series are 1 volume, 2 simple and 3 exponential average.
inline constexpr uint16_t kReadsBackwards = 0x0001;
inline constexpr uint16_t kCandles = 0x0004;
inline constexpr uint16_t kDerivedMask = 0x00F8;
inline constexpr int kDerivedShift = 3;
inline constexpr uint16_t kHasSeriesStyle = 0x0100;
inline constexpr uint16_t kHasVisibility = 0x0200;

// Added to ChartSeriesLineDef::kind for a line on the X axis.
inline constexpr int32_t kXSideLine = 10;

// The markers of a cursor event's block: a parameter and its operand; the code, two bytes later.
inline constexpr uint8_t kParameterMarker = 2;
inline constexpr uint8_t kCodeMarker = 1;

// Of the chart's ObjectContainer.
inline constexpr uint16_t kReloadsAlways = 0x0020;       // flags2
inline constexpr uint16_t kHiddenWithPrevious = 0x0004;  // flags4
inline constexpr uint16_t kHasZoomButtons = 0x0100;      // flags6

}  // namespace kiv::chart_flags
