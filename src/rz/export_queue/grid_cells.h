// For exporters that know what their cells hold. These send the cell's format and rewrite its text,
// which the caller then sends with XL_Put_Cell, without detection.
#pragma once

#include <string>
#include <string_view>

#include "qz/values/value_type.h"
#include "rz/export_queue/cell_values.h"

namespace kiv {

// What stands behind a cell's text. An empty member is absent.
struct XlCellSource {
  ValueType type{};
  std::string_view raw;      // the stored value: YYYYMMDD or HHMMSS
  std::string_view picture;  // the edit picture
  std::string_view format;   // a number format of the program's, which goes before the picture
};

// Sends the number format for that cell, and answers the item.
std::string XL_Cell_Number_Format(std::string_view format, int row, int column,
                                  const XlLocaleInfo& locale = {});

// False, with nothing sent or changed, when the cell is no date, or no time.
bool XL_Date_Cell(std::string& text, int row, int column, const XlCellSource& source,
                  const XlDateReading& reading);
// Shows three decimals of the seconds at most, unless `allDecimals`.
bool XL_Time_Cell(std::string& text, int row, int column, const XlCellSource& source,
                  bool allDecimals);

}  // namespace kiv
