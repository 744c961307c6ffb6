// All that the drivers of the three generations of Excel have in common.
#pragma once

#include <source_location>

#include "qz/base/language.h"
#include "xlauto/qzexcel/xlauto.h"
#include "xlauto/workbook/workbook.h"

namespace kiv::xlauto {

class ExcelDriver : public XLAUTO {
 public:
  Status Start(bool visible) override;
  void AddSheet(int number) override;
  Status CreateSheets(std::string_view sheetList, bool visible) override;
  void Quit(bool visible) override;
  void SaveAs(const fs::path& path) override;

  Status PutValue(std::string_view address, std::string_view value) override;
  Status PutFormula(std::string_view address, std::string_view formula) override;
  Status FormatCells(std::string_view address, const XL_QUEUE_RECORD& format) override;
  Status FormatColumns(std::string_view address, const XL_QUEUE_RECORD& format) override;
  Status FormatRows(std::string_view address, const XL_QUEUE_RECORD& format) override;
  Status SheetProperties(std::string_view address, const XL_QUEUE_RECORD& format) override;
  Status RenameSheet(std::string_view name) override;
  Status EnableMouseKeybd(bool on) override;
  Status IsAlive() override;

 protected:
  // Where the generations differ. The defaults are the latest one's.
  struct Generation {
    size_t mostSheets = 30;
    int firstSheetNumber = 0;  // in the name "Sheet<n>" of a sheet without one
    bool traces = true;
    LocalText namingError{"Error al nombrar hoja", "Error while naming sheet"};
    std::string_view renameError = "Error WorkSheet Char - New Sheet Name";
  };

  explicit ExcelDriver(const Generation& generation) : generation_(generation) {}

  virtual void ReportQuitError(const AutomationError& error);

 private:
  std::vector<std::string> SheetNames(std::string_view sheetList) const;
  void NameSheets(const std::vector<std::string>& names);

  // Runs the operation; a refusal is traced under that heading and becomes the status.
  template <typename Operation>
  Status Attempt(const LocalText& heading, const Operation& operation);
  void Trace(const LocalText& text,
             std::source_location at = std::source_location::current()) const;

  Generation generation_;
  std::optional<Application> excel_;
  Workbook* workbook_ = nullptr;
  Worksheet* sheet_ = nullptr;
  bool visible_ = false;
};

// With SUMA, PROMEDIO and DESVEST for the calls of SUM, AVERAGE and STDEV.
std::string With_Spanish_Function_Names(std::string_view formula);

}  // namespace kiv::xlauto
