/*
 * Sends raw bytes either to a device, which is written like a file, or to a CUPS queue over HTTP,
 * both behind PrinterConnection. The open functions answer a connection that is ready for Write;
 * the caller adds pieces and ends with Finish. For a queue, a successful Finish is what keeps the
 * destructor from cancelling the job. Bytes written to a device are not taken back.
 */
#include "rz/printing/spooler.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <fmt/format.h>

#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "qz/base/text.h"

namespace kiv::rz {
namespace {

constexpr const char* kDocumentName = "Corvane";
constexpr int kConnectMilliseconds = 30000;
// CUPS measures media in hundredths of a millimetre.
constexpr double kMediaUnitsPerInch = 2540;

using Http = std::unique_ptr<http_t, decltype(&httpClose)>;

// A connection carries one request at a time, and a document is one long request.
Http Connect_To_Spooler() {
  return {httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                       kConnectMilliseconds, nullptr),
          httpClose};
}

// Ports count from 1 and Linux devices from 0: "lpt1:" gives /dev/lp0 and "COM2" gives /dev/ttyS1.
// "LPT10" has five characters and is taken as a path.
fs::path Device_Path(std::string_view device) {
  const std::string port = Upper_Copy(Trim_Right(device, ":"));
  if (port.size() == 4 && port.back() >= '1' && port.back() <= '9') {
    const int index = port.back() - '1';
    if (port.starts_with("LPT")) return fmt::format("/dev/lp{}", index);
    if (port.starts_with("COM")) return fmt::format("/dev/ttyS{}", index);
  }
  return Native_Path(device);
}

class DeviceConnection : public PrinterConnection {
 public:
  explicit DeviceConnection(File file) : file_(std::move(file)) {}
  bool Write(std::string_view bytes) override { return !Failed(file_.Write(bytes)); }
  bool Finish() override { return true; }

 private:
  File file_;
};

class QueueConnection : public PrinterConnection {
 public:
  explicit QueueConnection(std::string queue) : queue_(std::move(queue)) {}

  ~QueueConnection() override {
    // 0 means that no job was created or that Finish succeeded, so there is nothing to cancel.
    if (job_ == 0) return;
    // The old connection may be in the middle of the document's request, so the cancellation goes
    // over a new one.
    http_.reset();
    if (const Http http = Connect_To_Spooler()) cupsCancelJob2(http.get(), queue_.c_str(), job_, 0);
  }

  bool Start() {
    if (!http_) return false;
    job_ = cupsCreateJob(http_.get(), queue_.c_str(), kDocumentName, 0, nullptr);
    // If the document cannot be started, job_ stays set and the destructor removes the empty job.
    return job_ != 0 && cupsStartDocument(http_.get(), queue_.c_str(), job_, kDocumentName,
                                          CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
  }

  bool Write(std::string_view bytes) override {
    return cupsWriteRequestData(http_.get(), bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
  }

  bool Finish() override {
    // The statuses up to this one are the successful ones, including those with ignored or
    // conflicting attributes. After a failure job_ is kept, so destruction cancels the job.
    if (cupsFinishDocument(http_.get(), queue_.c_str()) > IPP_STATUS_OK_CONFLICTING) return false;
    job_ = 0;
    return true;
  }

 private:
  std::string queue_;
  Http http_ = Connect_To_Spooler();
  int job_ = 0;
};

}  // namespace

std::unique_ptr<PrinterConnection> Open_Printer_Device(std::string_view device) {
  const fs::path path = Device_Path(device);
  // A port that is not there must not turn into a file.
  const bool port = path.parent_path() == "/dev";
  File file;
  // O_NOCTTY keeps a serial port from becoming the controlling terminal of the process. An
  // ordinary file is created when missing, and extended when it exists.
  if (Failed(Open_Data_File(file, path, O_WRONLY | O_APPEND | O_NOCTTY | (port ? 0 : O_CREAT),
                            port))) {
    return nullptr;
  }
  return std::make_unique<DeviceConnection>(std::move(file));
}

std::unique_ptr<PrinterConnection> Open_Printer_Queue(std::string_view queue) {
  auto connection = std::make_unique<QueueConnection>(To_Utf8(queue));
  if (!connection->Start()) return nullptr;
  return connection;
}

double Printer_Paper_Length(std::string_view queue) {
  const Http http = Connect_To_Spooler();
  cups_dest_t* printer =
      http ? cupsGetNamedDest(http.get(), To_Utf8(queue).c_str(), nullptr) : nullptr;
  if (printer == nullptr) return kDefaultPaperLength;
  // Starts at zero, so that a failed query ends in the default length below. A4 paper, 29700
  // units, gives about 11.69 inches.
  cups_size_t paper{};
  if (cups_dinfo_t* details = cupsCopyDestInfo(http.get(), printer)) {
    cupsGetDestMediaDefault(http.get(), printer, details, CUPS_MEDIA_FLAGS_DEFAULT, &paper);
    cupsFreeDestInfo(details);
  }
  cupsFreeDests(1, printer);
  return paper.length > 0 ? paper.length / kMediaUnitsPerInch : kDefaultPaperLength;
}

}  // namespace kiv::rz
