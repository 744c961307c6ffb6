// Follows the queue from block to block, and hands each record to a spreadsheet driver.
#pragma once

#include <functional>
#include <string>

#include "rz/export_queue/format/cell_address.h"
#include "xlauto/bridge/queue_reader.h"

namespace kiv::xlauto {

// What a driver answers: 0 for done, or for nothing to do.
using Status = int16_t;

struct LoopHandlers {
  // Sees every record first.
  std::function<void(const XL_QUEUE_RECORD&)> observe;
  // Carries the record out and sets the status. False abandons the queue as it is.
  std::function<bool(const XL_QUEUE_RECORD&, Status&)> apply;
  // Opens a further block, and reports a failure.
  std::function<bool(const std::string& name)> openBlock;
};

// Stopped: a signal asked the program to end (platform/end_signals.h).
enum class LoopEnd { Ended, TimedOut, BlockMissing, Abandoned, Stopped };

struct LoopResult {
  LoopEnd end;
  Status status;  // the latest
};

// The last block is left open and unmarked, since the work is not done until it is saved.
LoopResult Bridge_Command_Loop(QueueReader& queue, Patience patience, const LoopHandlers& handlers);

// Calls the operation that the record asks for. Nothing for a code that has none.
template <typename Driver>
std::optional<Status> Apply_Record(Driver& driver, const XL_QUEUE_RECORD& record) {
  const std::string_view address = record.address;
  switch (record.code) {
    case XL_CMD_VALUE: return driver.PutValue(address, record.Text());
    case XL_CMD_FORMULA: return driver.PutFormula(address, record.Text());
    case XL_CMD_CELL_FORMAT: return driver.FormatCells(address, record);
    case XL_CMD_ROW_FORMAT: return driver.FormatRows(Complete_Address(address), record);
    case XL_CMD_COLUMN_FORMAT: return driver.FormatColumns(Complete_Address(address), record);
    case XL_CMD_SHEET_PROPS: return driver.SheetProperties(Complete_Address(address), record);
    case XL_CMD_USER_INPUT: return driver.EnableMouseKeybd(record.value != 0);
    case XL_CMD_PROBE: return driver.IsAlive();
    case XL_CMD_SHEET_NAME: return driver.RenameSheet(record.Text());
    default: return std::nullopt;
  }
}

}  // namespace kiv::xlauto
