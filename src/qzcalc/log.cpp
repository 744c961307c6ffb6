/*
 * Writes the bridge's trace, shows its errors, and supplies the descriptor that the suite's output
 * goes to. Whether there is a trace depends on one environment variable, whose presence counts and
 * not its value.
 */
#include "qzcalc/log.h"

#include <fmt/format.h>

#include "platform/file.h"
#include "platform/log_opening.h"
#include "qz/base/env.h"
#include "xlauto/bridge/bridge_support.h"

namespace kiv::qzcalc {

namespace {

bool Tracing() {
  // Read once; a later change of the environment has no effect.
  static const bool tracing = Get_Env(xlauto::kTraceVariable).has_value();
  return tracing;
}

// In the current folder, which other users may write.
File Open_Trace() { return File(Open_Log(xlauto::kDefaultLogName.data(), 0, 0666).descriptor); }

}  // namespace

void Log_Message(std::string_view line) {
  if (!Tracing()) return;
  const File log = Open_Trace();
  if (log.IsOpen()) log.Write(fmt::format("{}\n", line));
}

int Log_Descriptor_For_Others() {
  static File others;
  if (!others.IsOpen() && Tracing()) others = Open_Trace();
  // Reached without tracing, and also when the trace could not be opened.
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
