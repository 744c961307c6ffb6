/*
 * Asks CUPS for its printers and turns them into section rows or a plain list. Read_Printers
 * copies what it needs into a PrinterList and keeps an unreachable service apart from an empty
 * list. SysInfo_Printers traces that failure, while Installed_Printers drops it and gives an empty
 * list.
 */
#include "qz/builtins/system_info/printers.h"

#include <cups/cups.h>
#include <fmt/format.h>

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

std::string Option_Of(const cups_dest_t& printer, const char* name) {
  // The pointer belongs to the printer's options, so the text is copied before they are freed.
  const char* value = cupsGetOption(name, printer.num_options, printer.options);
  return value != nullptr ? From_Utf8(value) : std::string();
}

// Being the default wins: a remote default printer is reported as "Default printer".
std::string_view Kind_Of(const InstalledPrinter& printer) {
  if (printer.isDefault) return "Default printer";
  return printer.isRemote ? "Network printer" : "Local printer";
}

}  // namespace

PrinterList Read_Printers() {
  cups_dest_t* known = nullptr;
  const int count = cupsGetDests(&known);
  PrinterList list;
  for (const cups_dest_t& printer : std::span(known, count)) {
    if (printer.instance != nullptr) continue;  // another set of options for one that is listed
    // The "printer-type" option is a bit mask written as a number; only its remote bit is looked
    // at. All texts are copies, so the list outlives cupsFreeDests.
    list.printers.push_back({.name = From_Utf8(printer.name),
                             .port = Option_Of(printer, "device-uri"),
                             .isDefault = printer.is_default != 0,
                             .isRemote = (Setting_Integer(Option_Of(printer, "printer-type")) &
                                          CUPS_PRINTER_REMOTE) != 0});
  }
  cupsFreeDests(count, known);
  // A service that has no printers says that it found none; one that cannot be reached, why.
  const ipp_status_t status = cupsLastError();
  // A list that has printers is kept whatever the last status was.
  if (count == 0 && status >= IPP_STATUS_ERROR_BAD_REQUEST &&
      status != IPP_STATUS_ERROR_NOT_FOUND) {
    list.failure = Squeeze_Blanks(From_Utf8(cupsLastErrorString()));
  }
  return list;
}

std::vector<InstalledPrinter> Installed_Printers() { return Read_Printers().printers; }

void Add_Printer_Rows(SysInfoTable& table, std::span<const InstalledPrinter> printers) {
  table.AddNumber("pr_total_number_printers", static_cast<int32_t>(printers.size()));
  // Description files name the rows 1, 3, 5 and so on.
  int row = 1;
  // Three printers get the row numbers 1, 3 and 5, though the total row says 3.
  for (const InstalledPrinter& printer : printers) {
    table.AddText(fmt::format("pr_printer_name{}", row), printer.name);
    table.AddText(fmt::format("pr_printer_port_name{}", row), printer.port);
    table.AddText(fmt::format("pr_printer_type{}", row), Kind_Of(printer));
    row += 2;
  }
}

Collected SysInfo_Printers(SysInfoTable& table) {
  const PrinterList list = Read_Printers();
  // On failure not even the total is written, yet the section counts as whole, so a request for it
  // alone still goes on to write its records.
  if (list.failure) {
    Trace_Missing_Value(
        "pr", fmt::format("Error to get information about the local available printers ({} - {}).",
                          "pr_printer_name0", *list.failure));
  } else {
    Add_Printer_Rows(table, list.printers);
  }
  return Collected::Whole;
}

}  // namespace kiv
