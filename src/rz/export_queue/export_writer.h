// Sends cells and formats to a spreadsheet, through a queue that a bridge program empties.
//
//   XL_Start("Ventas");
//   XL_Put_Cell({1}, {1}, "Total");
//   XL_Send_Format("BW(20)", XL_CMD_CELL_FORMAT);
//   XL_End();
//
// One export at a time, on the interpreter's thread. No call waits for the bridge, and none learns
// what the spreadsheet made of a record. See also cell_values.h and grid_cells.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rz/export_queue/cell_values.h"
#include "rz/export_queue/format/queue_record.h"

namespace kiv {

// Programs see these numbers.
enum class XlResult : uint16_t {
  Done = 0,
  AlreadyActive = 1,
  NoBlock = 2,  // the record, or the export, is lost
  EmptyName = 2,
  NoBridge = 4,
  NoEnvironment = 6,
  NotActive = 30002,  // from every call but XL_Start, which then does nothing
};

constexpr bool Failed(XlResult result) { return result != XlResult::Done; }

// A row or a column, from 1. With '+' or '-' in its mode it counts from the current one.
struct XlCoordinate {
  int number = 0;
  std::string_view mode{};
};

// Starts the bridge, with the sheets' names separated by ';'. Whatever it answers, it uses up the
// settings QZ_EXCEL_SAVE_FILE and QZ_EXCEL_HIDDEN.
XlResult XL_Start(std::string_view sheetNames);
XlResult XL_End();

// Whether an export is active and its bridge still lives. One without a bridge only awaits XL_End.
bool XL_Bridge_Is_Running();

// These make their cell the current one. With `detect`, a number or a date in the text is sent as
// such, followed by its format.
XlResult XL_Put_Cell(XlCoordinate row, XlCoordinate column, std::string_view text,
                     const std::optional<XlDateReading>& detect = std::nullopt);
// "#F()" stands for the row above, "#C()" for the column to the left, "#C(n)" for column n.
XlResult XL_Put_Formula(XlCoordinate row, XlCoordinate column, std::string_view formula);

// What the following formats apply to. Without a second corner it is one cell.
XlResult XL_Set_Range(int row, int column, int secondRow = 0, int secondColumn = 0);

// One record of a format code for each of the items; XlItem has the letters.
XlResult XL_Send_Format(std::string_view items, XlCommand code);
// The item O, which may hold zero bytes.
std::string XL_Colour_Item(XlColours colours);

XlResult XL_Sheet_Name(std::string_view name);
XlResult XL_Enable_Input(bool enabled);

// Frees the blocks that are read, or whose bridge has ended. Answers how many there were before.
size_t XL_Release_Maps();
// Before the process ends: returns once no bridge can lose anything by that.
void XL_Wait_Maps();

}  // namespace kiv
