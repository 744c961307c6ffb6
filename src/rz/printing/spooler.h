// The machine's printers: devices, and the queues of CUPS. Any thread may call.
#pragma once

#include <memory>
#include <string>

namespace kiv::rz {

inline constexpr double kDefaultPaperLength = 11.0;  // inches

// One raw document on its way out. Destruction without Finish abandons it.
class PrinterConnection {
 public:
  virtual ~PrinterConnection() = default;
  virtual bool Write(std::string_view bytes) = 0;
  virtual bool Finish() = 0;
};

// Both answer null when they cannot be opened. A device is a path, "LPTn" or "COMn".
std::unique_ptr<PrinterConnection> Open_Printer_Device(std::string_view device);
std::unique_ptr<PrinterConnection> Open_Printer_Queue(std::string_view queue);

// Of the queue's default paper, in inches.
double Printer_Paper_Length(std::string_view queue);

}  // namespace kiv::rz
