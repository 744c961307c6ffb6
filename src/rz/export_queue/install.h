#pragma once

namespace kiv {

// The XL_ built-in functions, and the upkeep of the export queue's blocks.
void Install_Spreadsheet_Export();

}  // namespace kiv
