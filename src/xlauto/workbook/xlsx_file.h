// Sheets as an .xlsx file, through libxlsxwriter.
#pragma once

#include <deque>
#include <string_view>

#include "platform/paths.h"
#include "xlauto/workbook/worksheet.h"

namespace kiv::xlauto {

// Replaces the file whole, or throws AutomationError and leaves it as it was.
void Write_Xlsx_File(const std::deque<Worksheet>& sheets, const fs::path& path);

// Whether the bytes are a picture of a kind that such a file can hold.
bool Is_Storable_Picture(std::string_view bytes);

}  // namespace kiv::xlauto
