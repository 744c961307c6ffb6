// The printers that the print service knows.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qz/builtins/system_info/system_information.h"

namespace kiv {

struct InstalledPrinter {
  std::string name;
  std::string port;
  bool isDefault = false;
  bool isRemote = false;
};

struct PrinterList {
  std::vector<InstalledPrinter> printers;
  std::optional<std::string> failure;  // why the print service gave no list
};

PrinterList Read_Printers();
// None while the service is not running.
std::vector<InstalledPrinter> Installed_Printers();

void Add_Printer_Rows(SysInfoTable& table, std::span<const InstalledPrinter> printers);
Collected SysInfo_Printers(SysInfoTable& table);

}  // namespace kiv
