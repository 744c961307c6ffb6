// What the command loop asks of an office suite's driver. CreateSheets comes first.
//
// An operation that the suite refuses, or does not live to answer, gives kRefused.
#pragma once

#include <memory>
#include <string_view>

#include "xlauto/bridge/command_loop.h"

namespace kiv::qzcalc {

using xlauto::Status;

inline constexpr Status kRefused = 1;
// Of CreateSheets.
inline constexpr Status kNoAnswer = 1;
inline constexpr Status kFailedAndReported = 2;

class WCALC {
 public:
  // A hidden suite does not outlive its driver.
  virtual ~WCALC() = default;

  // Starts the suite with a new document. The first sheet receives everything that follows.
  virtual Status CreateSheets(std::string_view sheetList, bool visible) = 0;
  virtual void SaveAs(std::string_view programPath) = 0;
  // Ends a hidden suite. A visible one is left to the user.
  virtual void Terminate() = 0;

  virtual Status PutValue(std::string_view address, std::string_view text) = 0;
  virtual Status PutFormula(std::string_view address, std::string_view formula) = 0;
  virtual Status FormatCells(std::string_view address, const XL_QUEUE_RECORD& format) = 0;
  virtual Status FormatColumns(std::string_view address, const XL_QUEUE_RECORD& format) = 0;
  virtual Status FormatRows(std::string_view address, const XL_QUEUE_RECORD& format) = 0;
  virtual Status SheetProperties(std::string_view address, const XL_QUEUE_RECORD& format) = 0;
  virtual Status EnableMouseKeybd(bool on) = 0;
  virtual Status IsAlive() = 0;
  virtual Status RenameSheet(std::string_view name) = 0;
};

std::unique_ptr<WCALC> Create_Calc_Driver();

}  // namespace kiv::qzcalc
