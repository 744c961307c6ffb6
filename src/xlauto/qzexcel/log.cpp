/*
 * Writes the bridge's trace, one line for each call, and shows error boxes whose text is traced
 * first. Log_Enable sets the level and opens the file; after that Log_Line flattens the text and
 * Log_Write rolls the file over once it is too large. All of them share the one `trace` state, and
 * with level 0 or no open file a line is dropped silently.
 */
#include "xlauto/qzexcel/log.h"

#include <fmt/chrono.h>

#include <cstdio>

#include "platform/file.h"
#include "platform/log_opening.h"
#include "qz/base/env.h"
#include "qz/base/log_file.h"
#include "qz/base/text.h"
#include "xlauto/bridge/bridge_support.h"

namespace kiv::xlauto {
namespace {

constexpr uint64_t kRollOverSize = 0x77000000;
constexpr size_t kLongestText = 3004;

struct TraceLog {
  int level = 0;
  fs::path path;
  File file;
  File nowhere;
} trace;

bool Log_Open() {
  if (trace.file.IsOpen()) return true;
  trace.path = Native_Path(Get_Env("QZEXCELLOGFILE").value_or(std::string(kDefaultLogName)));
  trace.file = File(Open_Log(trace.path.c_str(), 0, 0666).descriptor);
  return trace.file.IsOpen();
}

// Set aside under a name that is free, never over what another program put there meanwhile.
void Roll_Over() {
  Log_Close();
  Rotate_Log_File(trace.path);
  Log_Open();
}

void Log_Write(std::string_view bytes) {
  if (!trace.file.IsOpen()) return;
  // Checked before the write, so the file may end one line beyond the limit; the next line then
  // starts the new file.
  if (trace.file.Size() > kRollOverSize) Roll_Over();
  trace.file.Write(bytes);
}

}  // namespace

void Log_Enable(int level) {
  trace.level = level;
  if (level == 0) return Log_Close();
  if (!Log_Open()) return;
  Log_Line("LOG QZEXCEL");
  Log_Line(fmt::format("Fecha : {:%Y-%m-%d  Hora: %H:%M:%S}", fmt::localtime(std::time(nullptr))));
}

void Log_Close() { trace.file.Close(); }

int Log_Descriptor_For_Others() {
  if (trace.file.IsOpen()) return trace.file.Get();
  // Opened at the first need and kept for later calls. The descriptor stays owned here.
  if (!trace.nowhere.IsOpen()) trace.nowhere.Open("/dev/null", O_WRONLY);
  return trace.nowhere.Get();
}

void Log_Line(std::string_view text, std::source_location at) {
  if (trace.level == 0) return;
  // The length is given because the set itself holds a NUL. "a\nb\n" is traced as "a b".
  constexpr std::string_view kLineBreaks{"\n\r\0", 3};
  const std::string oneLine =
      Replace_Chars_In_Set(Trim_Right(text.substr(0, kLongestText), kLineBreaks), kLineBreaks, ' ');
  Log_Write(fmt::format("\n{}({}) -->   \"{}\"", at.file_name(), at.line(), oneLine));
}

void Log_Line(const LocalText& text, std::source_location at) { Log_Line(Localized(text), at); }

void Show_Bridge_Error(std::string_view text, WinError cause) {
  std::string shown(text);
  if (Failed(cause)) {
    shown += fmt::format("\nLast error 0x{:x}: {}", Number_Of(cause), System_Error_Text(cause));
  }
  Log_Line(shown);
  Show_Error_Box(kBoxTitle, shown);
}

}  // namespace kiv::xlauto
