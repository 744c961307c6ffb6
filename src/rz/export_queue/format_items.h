// Reads a text of format items, such as "B C F{Arial} N(12) P(#,##0.00)".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rz/export_queue/format/queue_record.h"

namespace kiv {

struct XlFormatItem {
  XlItem code = XlItem::None;
  int32_t number = 0;
  std::string argument;  // shorter than kXlItemSize
};

// Takes the first item off the text. Nothing at its end, and at what is no item.
std::optional<XlFormatItem> XL_Next_Format_Item(std::string_view& rest);

}  // namespace kiv
