// What the workbook layer throws when it refuses something.
#pragma once

#include <cstdint>
#include <string>

namespace kiv::xlauto {

struct AutomationError {
  static constexpr uint32_t kRefused = 0x800A03EC;  // the spreadsheets' error 1004

  std::string description;
  uint32_t code = kRefused;
  std::string message = "Application-defined error";
  std::string source = "Workbook";
};

}  // namespace kiv::xlauto
