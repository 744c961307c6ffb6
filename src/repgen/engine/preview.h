// The preview window and its print dialog.
#pragma once

#include "repgen/engine/printing.h"
#include "repgen/engine/resources.h"

namespace kiv::repgen {

// What the print dialog showed when it last closed, by the names of print_names.h.
struct PrintChoice {
  std::string printer;
  std::string mode;
  std::string sheet;
};

// Returns when it is closed: by its user, or as its user would when a signal asks the program to
// end (platform/end_signals.h). The choice is empty unless the print dialog was opened.
PrintChoice Show_Preview(const Pages& pages, IfrxPrintOptions options,
                         const IfrxResources& resources);

}  // namespace kiv::repgen
