// Print jobs. A report is written into a temporary file, from which a worker thread sends it while
// it grows, so the program never waits for a printer. Interpreter thread only.
#pragma once

#include <memory>
#include <string>

#include "rz/printing/printers.h"

namespace kiv::rz {

struct SpoolFile;

// Jobs of one printer are sent in the order in which they were opened. Destruction completes the
// job. Whatever keeps it from being printed is reported later, by Report_Print_Failures.
class PrintJob {
 public:
  PrintJob(const PrinterEntry& printer, bool landscape);
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
  ~PrintJob();

  void Write(std::string_view bytes) { unsent_ += bytes; }
  // Expands the text's escapes.
  void WriteControl(std::string_view text);
  // Hands what was written to the worker.
  void Flush();

 private:
  std::shared_ptr<SpoolFile> spool_;
  std::string unsent_;
};

// Raises 6003 and 2013 for the jobs that have failed since the last call.
void Report_Print_Failures();

// Waits for the jobs as long as they advance, and asks the user about those that do not.
void Stop_Print_System();

}  // namespace kiv::rz
