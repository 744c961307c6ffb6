// The driver for LibreOffice and OpenOffice: calc_document.cpp has the document's life, and
// calc_cells.cpp what goes into its cells.
#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <map>

#include "qzcalc/number_format_keys.h"
#include "qzcalc/office_suite.h"
#include "qzcalc/wcalc.h"

namespace kiv::qzcalc {

class WOOCALC : public WCALC {
 public:
  Status CreateSheets(std::string_view sheetList, bool visible) override;
  void SaveAs(std::string_view programPath) override;
  void Terminate() override;

  Status PutValue(std::string_view address, std::string_view text) override;
  Status PutFormula(std::string_view address, std::string_view formula) override;
  Status FormatCells(std::string_view address, const XL_QUEUE_RECORD& format) override;
  Status FormatColumns(std::string_view address, const XL_QUEUE_RECORD& format) override;
  Status FormatRows(std::string_view address, const XL_QUEUE_RECORD& format) override;
  Status SheetProperties(std::string_view address, const XL_QUEUE_RECORD& format) override;
  Status EnableMouseKeybd(bool on) override;
  Status IsAlive() override;
  Status RenameSheet(std::string_view name) override;

 private:
  Status OpenDocumentPatiently(std::string_view sheetList);
  void OpenDocument(std::string_view sheetList);
  void CloseDocument();

  Reference<css::table::XCellRange> RangeAt(std::string_view address) const;
  // The items that cells, rows and columns all take.
  void ApplyCommonFormat(const Reference<css::beans::XPropertySet>& target,
                         const XL_QUEUE_RECORD& format);
  // A value taken for a formula is text after all once its cell is formatted as text, whichever
  // of the two came first. A row or column format reaches every cell of the rows or columns.
  void KeepValuesOfTextCellsAsText(std::string_view address, const XL_QUEUE_RECORD& format,
                                   bool wholeRows, bool wholeColumns);

  OfficeSuite suite_;
  bool visible_ = true;
  Reference<css::lang::XComponent> document_;
  Reference<css::table::XCellRange> sheet_;
  std::optional<NumberFormatKeys> formatKeys_;
  // The values written as formulas, by row and column, as they came.
  std::map<std::pair<int, int>, std::string> formulaValues_;
};

template <typename Operation>
Status Attempt(const Operation& operation) {
  try {
    operation();
    return 0;
  } catch (const css::uno::Exception&) {
    return kRefused;
  }
}

}  // namespace kiv::qzcalc
