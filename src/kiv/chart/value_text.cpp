/*
 * Turns axis values and OLE dates into the text a chart shows. Format_Axis_Value picks the way:
 * plain numbers go to Format_Number, temporal ones to Format_Date with the axis' own pattern or a
 * default for the type. Separators come from the axis when it has a number format, and from the
 * run-time otherwise.
 */
#include "kiv/chart/value_text.h"

#include <fmt/format.h>

#include <QDateTime>
#include <QLocale>
#include <cmath>

#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/language.h"
#include "qz/values/edit_picture.h"

namespace kiv::chart {
namespace {

constexpr int kMostDecimals = 15;

QLocale Date_Locale() {
  switch (Get_Language()) {
    case Language::Spanish: return {QLocale::Spanish, QLocale::Argentina};
    case Language::Portuguese: return {QLocale::Portuguese, QLocale::Brazil};
    default: return {QLocale::English, QLocale::Australia};
  }
}

std::string Format_Number(const ChartAxis& axis, double value) {
  if (axis.numberFormat.empty()) {
    // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as -0.
    std::string text = fmt::format("{:.10g}", value + 0.0);
    std::ranges::replace(text, '.', Usual_Separators().decimal);
    return text;
  }
  // The sign is left off until the end, so that the grouping counts digits only.
  std::string text =
      fmt::format("{:.{}f}", std::abs(value), std::min(axis.decimals, kMostDecimals));
  // What rounds to zero gets no minus: -0.004 with two decimals gives 0.00.
  const bool negative = value < 0 && text.find_first_not_of("0.") != text.npos;
  const size_t point = std::min(text.find('.'), text.size());
  if (point < text.size()) text[point] = axis.separators.decimal;
  if (axis.separators.thousands != axis.separators.decimal) {
    // Works leftwards from the decimal point: 1234567 takes a separator at 4, then at 1, and
    // becomes 1,234,567.
    for (size_t at = point; at > 3;) text.insert(at -= 3, 1, axis.separators.thousands);
  }
  return negative ? '-' + text : text;
}

}  // namespace

std::string Format_Date(double date, std::string_view pattern) {
  const DateTimeParts parts = Split_Ole_Date(date);
  if (!parts.IsValid()) return {};
  // In UTC no clock change can make a time of day invalid.
  const QDateTime moment({parts.year, parts.month, parts.day},
                         {parts.hour, parts.minute, parts.second}, Qt::UTC);
  return From_QString(Date_Locale().toString(moment, To_QString(pattern)));
}

std::string Format_Axis_Value(const ChartAxis& axis, double value) {
  if (!Is_Temporal(axis.valueType)) return Format_Number(axis, value);
  if (!axis.numberFormat.empty()) return Format_Date(value, axis.numberFormat);
  if (axis.valueType == ChartValueType::Time) return Format_Date(value, "HH:mm");
  return Format_Date(value, axis.valueType == ChartValueType::Date ? "dd/MM/yy" : "dd/MM/yy HH:mm");
}

// The thousands are the run-time's own: a field's separators, which last for the pictures after
// it, do not change them.
Separators Usual_Separators() {
  const std::string_view point = Picture_Separators();
  const std::string_view thousands = Secondary_Separators();
  if (point.empty() || thousands.empty()) return {};
  return {point.front(), thousands.front()};
}

}  // namespace kiv::chart
