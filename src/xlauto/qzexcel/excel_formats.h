// Format items on a worksheet.
#pragma once

#include "rz/export_queue/format/queue_record.h"
#include "xlauto/workbook/worksheet.h"

namespace kiv::xlauto {

// An item that means nothing for that kind of range is passed over. Throws AutomationError.
void Apply_Format(Worksheet& sheet, const Range& range, const XL_QUEUE_RECORD& format);

}  // namespace kiv::xlauto
