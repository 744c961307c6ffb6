/*
 * Picks the driver that fits the installed Excel and states how the generations differ. Each
 * constructor hands ExcelDriver a Generation, and what such a record cannot express is overridden
 * in the class. Create_Excel_Driver returns null when no driver fits, so its caller has to test
 * the pointer.
 */
#include "xlauto/qzexcel/xlauto.h"

#include "xlauto/qzexcel/excel_driver.h"
#include "xlauto/qzexcel/log.h"

namespace kiv::xlauto {
namespace {

constexpr int kOldestNamedVersion = 5;
constexpr int kExcel97 = 8;
constexpr int kExcel2000 = 9;

constexpr LocalText kOlderNamingError{"Al nombrar hoja", "While naming sheet"};

// Excel 97. It traces next to nothing.
class XLAUTO8 : public ExcelDriver {
 public:
  // Fields left out keep the defaults of Generation, so renameError is the latest version's text
  // here.
  XLAUTO8()
      : ExcelDriver({.mostSheets = 29,
                     .firstSheetNumber = 1,
                     .traces = false,
                     .namingError = kOlderNamingError}) {}

 private:
  // Goes to standard output, not to the trace. The code has eight hexadecimal digits: kRefused
  // appears as 800a03ec.
  void ReportQuitError(const AutomationError& error) override {
    fmt::print("Oops - hit an error!\n\a\tCode = {:08x}\n\a\tCode meaning = {}\n", error.code,
               error.message);
    fmt::print("\a\tSource = {}\n\a\tDescription = {}\n", error.source, error.description);
  }
};

// Excel 2000.
class XLAUTO9 : public ExcelDriver {
 public:
  XLAUTO9()
      : ExcelDriver({.mostSheets = 29,
                     .firstSheetNumber = 1,
                     .namingError = kOlderNamingError,
                     .renameError = "Error WorkSheet - New Sheet Name"}) {}
};

// Every later version. The workbook in memory is its buffer of values and number formats: a second
// one would only let an earlier record overtake a later one.
class XLAUTO10 : public ExcelDriver {
 public:
  XLAUTO10() : ExcelDriver({}) {}

  // Traced only after the base has accepted the value; a refused one does not get this line.
  Status PutValue(std::string_view address, std::string_view value) override {
    const Status status = ExcelDriver::PutValue(address, value);
    if (status == 0) Log_Line(value);
    return status;
  }

  // Holds nothing back to write out, since PutValue has already passed each value on; it only
  // marks the moment in the trace.
  void Flush() override {
    Log_Line(LocalText{"Concluyendo asignación de rango de valores Excel10",
                       "Concluyendo asignación de rango de valores Excel10"});
  }
};

}  // namespace

std::unique_ptr<XLAUTO> Create_Excel_Driver() {
  Log_Line(LocalText{"Obtiene el CLSID para VersionIndependentProgID de Excel. (Excel.Application)",
                     "Get the clsid for VersionIndependentProgID of excel. (Excel.Application)"});
  const std::optional<int> version = Application::Installed_Version();
  // A missing Excel is only traced, whereas a version without a driver is also shown in a box.
  if (!version) {
    Log_Line(LocalText{"Excel no se encuentra instalado o no se instalo correctamente",
                       "Excel is not installed or was not installed correctly."});
    return nullptr;
  }
  Log_Line(
      LocalText{"Obtener el identificador de programa de excel de la clsid. Esta vez el "
                "ProgID no es el VersionIndependent.",
                "Get the ProgID of excel from the clsid. This time the ProgID is not the "
                "VersionIndependent one."});
  Log_Line(Localized_Format({"Version Excel {}", "Excel version {}"}, *version));

  // 16 takes the first branch, 9 the second and 8 the third. Of what remains, 5 to 7 are reported
  // as unidentified and anything lower as too old.
  if (*version > kExcel2000) return std::make_unique<XLAUTO10>();
  if (*version == kExcel2000) return std::make_unique<XLAUTO9>();
  if (*version == kExcel97) return std::make_unique<XLAUTO8>();
  constexpr LocalText kTooOld{
      "Microsoft/Excel tiene una versión anterior a la 5.0, Por favor, actualice a una nueva "
      "versión",
      "Microsoft/Excel has a previos version to 5.0, Please, update to a newer version"};
  constexpr LocalText kUnidentified{"La versión actual de Microsoft/Excel no pudo ser identificada",
                                    "The current Microsoft/Excel version could not be identified"};
  Show_Bridge_Error(Localized(*version < kOldestNamedVersion ? kTooOld : kUnidentified));
  return nullptr;
}

}  // namespace kiv::xlauto
