// What the command loop asks of an Excel driver. CreateSheets comes first, Quit last.
//
// A Status other than 0 is the low word of the spreadsheet's error code, unless said otherwise.
#pragma once

#include <memory>
#include <string_view>

#include "xlauto/bridge/command_loop.h"

namespace kiv::xlauto {

// Of Start and CreateSheets.
inline constexpr Status kCannotRun = 1;
inline constexpr Status kFailedAndReported = 2;

class XLAUTO {
 public:
  virtual ~XLAUTO() = default;

  virtual Status Start(bool visible) = 0;
  // Makes that sheet, counted from 1, the current one, adding those that are missing.
  virtual void AddSheet(int number) = 0;
  // Starts Excel and names its sheets. The first one receives everything that follows.
  virtual Status CreateSheets(std::string_view sheetList, bool visible) = 0;
  // A visible export is left to the user.
  virtual void Quit(bool visible) = 0;
  virtual void SaveAs(const fs::path& path) = 0;
  virtual void Flush() {}

  virtual Status PutValue(std::string_view address, std::string_view value) = 0;
  virtual Status PutFormula(std::string_view address, std::string_view formula) = 0;
  virtual Status FormatCells(std::string_view address, const XL_QUEUE_RECORD& format) = 0;
  virtual Status FormatColumns(std::string_view address, const XL_QUEUE_RECORD& format) = 0;
  virtual Status FormatRows(std::string_view address, const XL_QUEUE_RECORD& format) = 0;
  virtual Status SheetProperties(std::string_view address, const XL_QUEUE_RECORD& format) = 0;
  virtual Status RenameSheet(std::string_view name) = 0;
  virtual Status EnableMouseKeybd(bool on) = 0;
  virtual Status IsAlive() = 0;
};

// The driver for the installed version. Without one it has traced or shown why.
std::unique_ptr<XLAUTO> Create_Excel_Driver();

}  // namespace kiv::xlauto
