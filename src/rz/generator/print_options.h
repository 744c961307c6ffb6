// What the user last chose in the generator's print dialog. Any thread may call.
#pragma once

#include <string>
#include <string_view>

namespace kiv::rz {

struct PrintOptions {
  std::string printer;
  std::string mode;
  std::string sheet;

  // Takes what a "PrintOptions" document names; an empty element changes nothing.
  void Merge(std::string_view xml);
};

// They are kept for each title of the main window.
PrintOptions Report_Load_Print_Options(std::string_view windowTitle);
void Report_Save_Print_Options(std::string_view windowTitle, const PrintOptions& options);

}  // namespace kiv::rz
