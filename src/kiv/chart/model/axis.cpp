/*
 * Keeps the settings of an axis consistent as they are changed: a number format also yields
 * decimals and separators, and range values report whether they differ from before. LockMargin
 * overrides the margin that SetAxisRangeValue would otherwise store.
 */
#include "kiv/chart/model/axis.h"

#include <utility>

namespace kiv::chart {

void ChartAxis::SetAxisFormat(std::string format, Separators usual) {
  constexpr size_t kGroupLength = 3;
  numberFormat = std::move(format);
  if (valueType != ChartValueType::None && valueType != ChartValueType::Number) return;

  const std::string_view text = numberFormat;
  size_t point = text.find('.');
  if (const size_t comma = text.rfind(','); point == text.npos && comma != text.npos) {
    // A lone comma with three characters after it groups thousands, as in "#,##0". Otherwise it is
    // the decimal sign: "0,00" gives two decimals.
    if (text.size() - comma - 1 != kGroupLength) point = comma;
  }
  separators = usual;
  decimals = 0;
  if (point != text.npos) {
    separators.decimal = text[point];
    decimals = static_cast<int>(text.size() - point - 1);
  }
  if (text.substr(0, point).find(',') != text.npos) {
    separators.thousands = ',';
  } else if (text.find('\'') != text.npos) {
    separators.thousands = '\'';
  }
}

bool ChartAxis::SetAxisRangeValue(RangeValue which, double value) {
  rangeSet = true;
  auto change = [value](double& stored) { return std::exchange(stored, value) != value; };
  switch (which) {
    case RangeValue::Minimum: return change(fixedMin);
    case RangeValue::Maximum: return change(fixedMax);
    // While locked, a new margin is dropped and reported as unchanged.
    case RangeValue::MarginPercent: return !marginLocked && change(marginPercent);
    case RangeValue::MinimumSpan: return change(minimumSpan);
  }
  return false;
}

void ChartAxis::LockMargin(bool locked) {
  constexpr double kLockedMargin = 5;
  // Unlocking also clears rangeSet, whatever set it.
  marginLocked = rangeSet = locked;
  marginPercent = locked ? kLockedMargin : 0;
}

}  // namespace kiv::chart
