// What the generator is to do with a report: "ARCHIVO_PDF%name;MODO=silencioso;DIRECTORIO=...".
#pragma once

#include <string>
#include <string_view>

namespace kiv::rz {

struct Destination {
  std::string directive;
  std::string baseName;  // names the template and the data files
  std::string password{};
  std::string mode{};
  std::string place{};
};

Destination Parse_Destination(std::string_view text, std::string_view reportName);

// Leaves nothing that means something in a path or in the generator's argument.
std::string Sanitize_Report_Name(std::string_view name);

}  // namespace kiv::rz
