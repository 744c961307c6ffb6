#include "qzcalc/log.h"

#include <fmt/format.h>

#include "platform/file.h"
#include "qz/base/env.h"
#include "xlauto/bridge/bridge_support.h"

namespace kiv::qzcalc {

namespace {

bool Tracing() {
  static const bool tracing = Get_Env(xlauto::kTraceVariable).has_value();
  return tracing;
}

}  // namespace

void Log_Message(std::string_view line) {
  File log;
  if (!Tracing() || Failed(log.Open(xlauto::kDefaultLogName, O_WRONLY | O_CREAT | O_APPEND)))
    return;
  log.Write(fmt::format("{}\n", line));
}

int Log_Descriptor_For_Others() {
  static File others;
  if (!others.IsOpen() && Tracing()) {
    others.Open(xlauto::kDefaultLogName, O_WRONLY | O_CREAT | O_APPEND);
  }
  if (!others.IsOpen()) others.Open("/dev/null", O_WRONLY);
  return others.Get();
}

void Show_Bridge_Error(std::string_view text, WinError cause) {
  std::string shown(text);
  if (Failed(cause)) {
    shown +=
        fmt::format("\nLast error 0x{:x} :{}", Number_Of(cause), xlauto::System_Error_Text(cause));
  }
  Log_Message(shown);
  xlauto::Show_Error_Box("OpenOffice Calc Data Transfer", shown);
}

}  // namespace kiv::qzcalc
