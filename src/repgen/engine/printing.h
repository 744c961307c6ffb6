// Pages onto sheets.
#pragma once

#include "repgen/engine/pages.h"

class QPagedPaintDevice;

namespace kiv::repgen {

enum class PrintMode { Default = 0, Split = 1, Join = 2, Scale = 3 };

struct IfrxPrintOptions {
  std::string printer = "Default";
  PrintMode mode = PrintMode::Default;
  // A Windows paper number, for the modes other than Default; 0 is the page's own size.
  int sheet = 0;
  std::string jobName;
};

// Both throw EngineError: when the device cannot be drawn on, and when there is no such printer.
void Print_Pages(const Pages& pages, const IfrxPrintOptions& options, QPagedPaintDevice& device);
void Send_To_Printer(const Pages& pages, const IfrxPrintOptions& options);

}  // namespace kiv::repgen
