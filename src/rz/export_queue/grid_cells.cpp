/*
 * Turns dates and times whose stored value is known into formulas, so that the cell's content does
 * not depend on how its text was written. XL_Date_Cell and XL_Time_Cell first decide whether the
 * cell is theirs, then send a number format, and last replace the text. For the format, the
 * program's own goes before the edit picture, and that before what the text suggests.
 */
#include "rz/export_queue/grid_cells.h"

#include <fmt/format.h>

#include "qz/base/number_text.h"
#include "qz/base/text.h"
#include "qz/values/dates.h"
#include "rz/export_queue/export_writer.h"
#include "rz/export_queue/format/number_formats.h"

namespace kiv {
namespace {

constexpr size_t kRawDateLength = 8;
constexpr size_t kRawTimeLength = 6;
constexpr size_t kClockLength = 8;  // "hh:mm:ss"
constexpr size_t kMostDecimals = 7;
constexpr size_t kUsualDecimals = 3;

bool XL_Check_Date(std::string_view raw) {
  // The length and digit tests come first, so that the date functions get eight digits. Year 0 is
  // refused.
  return raw.size() == kRawDateLength && Is_Digit_String(raw) && Date_Year(raw) > 0 &&
         Date_Validate_Text(raw) == DateStatus::Ok;
}

bool Is_Raw_Time(std::string_view raw) {
  return raw.size() == kRawTimeLength && Is_Digit_String(raw);
}

bool Is_Time_Of_Day(std::string_view raw) {
  // Comparing as text is enough, because both sides are two digits long.
  return Is_Raw_Time(raw) && raw.substr(0, 2) <= "23" && raw.substr(2, 2) <= "59" &&
         raw.substr(4, 2) <= "59";
}

bool Has_Time_Shape(std::string_view text) {
  // The length test comes first because it makes the indexes up to 5 valid.
  return text.size() > 5 && Is_Digit(text[0]) && text[2] == ':' && text[5] == ':';
}

std::string XL_Remove_Braces(std::string_view picture) {
  std::string plain(picture);
  std::erase_if(plain, [](char c) { return c == '{' || c == '}'; });
  return plain;
}

void Send_Cell_Item(std::string_view item, int row, int column) {
  // The item carries no position, so the range has to be set before the format is sent.
  XL_Set_Range(row, column);
  XL_Send_Format(item, XL_CMD_CELL_FORMAT);
}

std::string Time_Format(std::string_view text, const XlCellSource& source, bool allDecimals) {
  if (!source.format.empty()) return std::string(source.format);
  if (!source.picture.empty()) {
    // Minutes are 'I' in a picture and 'M' in a number format: "HH:II:SS" becomes "HH:MM:SS".
    // Whatever follows the eighth character is cut.
    return Replace_Char_All(XL_Remove_Braces(source.picture), 'I', 'M').substr(0, kClockLength);
  }
  if (Has_Time_Shape(text) && text.size() > kClockLength && text[kClockLength] == '.') {
    const std::string_view fraction = Trim_Right(text.substr(kClockLength + 1));
    if (Is_Digit_String(fraction) && fraction.size() <= kMostDecimals) {
      // "10:20:30.12345" gives "[h]:mm:ss.000", or five zeros with allDecimals. A fraction of more
      // than seven digits falls through to the plain format.
      const size_t shown = std::min(fraction.size(), allDecimals ? kMostDecimals : kUsualDecimals);
      return "[h]:mm:ss." + std::string(shown, '0');
    }
  }
  return "hh:mm:ss";
}

}  // namespace

std::string XL_Cell_Number_Format(std::string_view format, int row, int column,
                                  const XlLocaleInfo& locale) {
  const bool spanishYears = locale.spanish && locale.dateOrder != DateOrder::MonthDayYear;
  std::string item =
      fmt::format("P({})", spanishYears ? With_Year_Letter(format, 'a') : std::string(format));
  Send_Cell_Item(item, row, column);
  return item;
}

bool XL_Date_Cell(std::string& text, int row, int column, const XlCellSource& source,
                  const XlDateReading& reading) {
  const std::string_view raw = source.raw;
  const bool hasDate = XL_Check_Date(raw);
  // A declared date is accepted whatever its value. Any other type needs both a valid stored date
  // and a text that looks like one, since eight digits alone may be an ordinary number.
  if (source.type != ValueType::Date && !(hasDate && XL_Is_Date_Shape(text))) return false;

  if (!source.format.empty()) {
    XL_Cell_Number_Format(source.format, row, column, reading.locale);
  } else if (!source.picture.empty()) {
    XL_Cell_Number_Format(XL_Remove_Braces(source.picture), row, column, reading.locale);
  } else if (const auto item = XL_Date_Value(text, reading)) {
    // This item is sent as it comes, without the P( ) that XL_Cell_Number_Format puts around a
    // format.
    Send_Cell_Item(*item, row, column);
  } else {
    XL_Cell_Number_Format("dd/mm/yyyy", row, column, reading.locale);
  }
  // A declared date without a valid stored value keeps its text, but its format has been sent and
  // the answer is still true. Otherwise "20240315" becomes "=DATE(2024,03,15)".
  if (hasDate) {
    text = fmt::format("=DATE({},{},{})", raw.substr(0, 4), raw.substr(4, 2), raw.substr(6, 2));
  }
  return true;
}

bool XL_Time_Cell(std::string& text, int row, int column, const XlCellSource& source,
                  bool allDecimals) {
  const std::string_view raw = source.raw;
  if (source.type != ValueType::Time && !(Has_Time_Shape(text) && Is_Time_Of_Day(raw)))
    return false;

  // The format is derived from the displayed text, so this must come before the text is replaced.
  XL_Cell_Number_Format(Time_Format(text, source, allDecimals), row, column);
  if (Is_Raw_Time(raw)) {
    // "093005" becomes "=TIME(09,30,05)".
    text = fmt::format("=TIME({},{},{})", raw.substr(0, 2), raw.substr(2, 2), raw.substr(4, 2));
  }
  return true;
}

}  // namespace kiv
