#include "repgen/report_log.h"

#include <fmt/chrono.h>

#include <cstdio>

#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/log_opening.h"
#include "qz/base/language.h"
#include "qz/base/local_time.h"

namespace kiv::repgen {
namespace {

File logFile;

}  // namespace

void Open_Report_Log(std::string_view programPath) {
  const LogOpening opening = Open_Log(Native_Path(programPath).c_str(), 0, 0666);
  logFile = File(opening.descriptor);
  if (!logFile.IsOpen()) {
    // The run goes on without it, and its errors still reach standard error.
    const std::string shown =
        To_Utf8(Localized_Format({"repgen: sin registro: no se pudo abrir {}: {}\n",
                                  "repgen: no log: {} could not be opened: {}\n",
                                  "repgen: sem registro: não se pôde abrir {}: {}\n"},
                                 programPath, Why_Not_Opened(opening)));
    std::fwrite(shown.data(), 1, shown.size(), stderr);
  }
  Report_Log("** INIT **");
  Report_Log("v 1.01a");
}

void Close_Report_Log() { logFile.Close(); }

void Report_Log(std::string_view text) {
  if (!logFile.IsOpen()) return;
  logFile.Write(
      fmt::format("{:%d-%m-%Y %H:%M:%S} {}\r\n", Local_Time_Parts(std::time(nullptr)), text));
}

void Report_Log_Detail(std::string_view operation, std::string_view status) {
  Report_Log(fmt::format("{}[{}]", operation, status));
}

void Report_Error(std::string_view code, std::string_view text, std::string_view title) {
  const std::string line = fmt::format("{} [{}] [{}]", text, title, code);
  Report_Log(line);
  const std::string shown = To_Utf8(fmt::format("repgen: {}\n", line));
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

}  // namespace kiv::repgen
