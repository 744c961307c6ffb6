#include "qz/base/second_log.h"

#include <atomic>
#include <string>

#include "qz/base/fatal.h"
#include "qz/base/language.h"
#include "qz/base/log_file.h"
#include "qz/base/log_writer.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr std::size_t kLongestName = 1023;
constexpr std::size_t kLongestLine = 4096;
constexpr std::chrono::milliseconds kIdleTime{1100};

class SecondLog {
 public:
  void Start(std::string_view name) {
    if (writer.IsRunning()) return;
    name_ = name.substr(0, kLongestName);
    OpenOnce();
    writer.Start();
  }

  LogWriter writer{{.write = [this](std::string_view line) { Write(line); },
                    .flush = [this] { file_.Flush(); },
                    .close = [this] { Close(); },
                    .idleTime = kIdleTime}};

 private:
  void OpenOnce() {
    if (!openTried_.exchange(true)) file_.Open(name_, false);
  }

  void Write(std::string_view line) {
    OpenOnce();
    if (!Failed(file_.Append(line).error) || failureReported_.exchange(true)) return;
    Log_Error_Value(Localized({"No se puede escribir mensajes FIX en archivo de LOG !!",
                               "Cannot write FIX messages in LOG file"}),
                    1);
  }

  void Close() {
    file_.Close();
    openTried_ = false;
  }

  std::string name_;
  LogFile file_;
  std::atomic<bool> openTried_ = false;
  std::atomic<bool> failureReported_ = false;
};

// Never destroyed: threads may log while the process exits.
SecondLog& The_Second_Log() {
  static auto* log = new SecondLog;
  return *log;
}

}  // namespace

void Log2_Open(std::string_view fileName) {
  The_Second_Log().Start(fileName);
  At_Process_Exit(Log2_Stop);
}

void Log2_Write_Line(std::string_view line) {
  LogWriter& writer = The_Second_Log().writer;
  if (writer.IsRunning()) writer.Write(std::string(line.substr(0, kLongestLine)) + "\r\n");
}

void Log2_Close() { The_Second_Log().writer.Close(); }

void Log2_Stop() { The_Second_Log().writer.Stop(); }

}  // namespace kiv
