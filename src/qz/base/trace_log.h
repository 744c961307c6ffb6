// The trace log: the one diagnostic file ("qz.log", or the file named by QZLOGFILE).
//
// Any thread may write. Nobody waits for the disk, and what cannot be written is dropped. A line is
// ended by the start of the next, so Log_Append continues the line begun last. Texts are
// Windows-1252. Most callers need only:
//
//   Trace(LogDetailFlags::Files, "ABRIR {} modo {}", name, mode);
//   if (Log_Wants(LogDetailFlags::Fix)) { Log_Begin_Line("FIX"); Log_Append({LogItem::Raw(bytes)});
//   } Log_Error_Value(text, 1);
#pragma once

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "qz/base/log_item.h"

namespace kiv {

// The letters of QZ_LOG_DETAIL. All are on until Set_Log_Detail says otherwise.
enum class LogDetailFlags : std::uint32_t {
  Statements = 0x2,   // I: each statement; the SQL layer
  Details = 0x4,      // D: built-in functions, system information, window details
  Messages = 0x10,    // M: program messages, packets and connections, FIX log lines
  Procedures = 0x20,  // P: procedures, phases, timed events, report runs
  Windows = 0x40,     // W: window, grid and key events
  Remote = 0x80,      // R: remote files and HTTP transfers
  Tables = 0x100,     // T: in-memory data tables
  Files = 0x200,      // F: the record layer
  Fix = 0x400,        // X: FIX records and fields
  Verbose = 0x800,    // N
};

namespace trace_internal {
// 0 while logging is off; otherwise the detail flags plus kLogOn. One load answers both questions.
inline constexpr std::uint32_t kLogOn = 0x8000'0000;
inline std::atomic<std::uint32_t> activeFlags{0};

void Begin_Line(std::string_view text);
void Begin_Formatted_Line(fmt::string_view pattern, fmt::format_args args);
void Append(std::initializer_list<LogItem> items);
}  // namespace trace_internal

// --- Switches

inline bool Log_Is_On() { return trace_internal::activeFlags.load(std::memory_order_relaxed) != 0; }

// Logging is on and the letter is set.
inline bool Log_Wants(LogDetailFlags detail) {
  return (trace_internal::activeFlags.load(std::memory_order_relaxed) &
          static_cast<std::uint32_t>(detail)) != 0;
}

// The letter is set, whether logging is on or not.
bool Log_Has_Detail(LogDetailFlags detail);

// Replaces the detail flags by those of the letters, in either case; other characters are ignored.
void Set_Log_Detail(std::string_view letters);

// Log_Switch turned logging on with letter N set. Forced sections do not count.
bool Log_Is_Verbose();

// Turning on writes the date-time header; turning off closes the file. Returns the previous state.
bool Log_Switch(bool on);
void Log_Toggle(bool withoutPosition = false);

// --- Writing while logging is on

// Starts the line "source(line) t(microseconds) text ".
inline void Log_Begin_Line(std::string_view text) {
  if (Log_Is_On()) trace_internal::Begin_Line(text);
}

inline void Log_Append(std::initializer_list<LogItem> items) {
  if (Log_Is_On()) trace_internal::Append(items);
}

// Log_Begin_Line of a formatted text. Nothing is formatted unless it is wanted, but the arguments
// are evaluated: guard costly ones with Log_Wants.
template <typename... Args>
void Trace(LogDetailFlags detail, fmt::format_string<const Args&...> pattern, const Args&... args) {
  if (Log_Wants(detail)) [[unlikely]] {
    trace_internal::Begin_Formatted_Line(pattern, fmt::make_format_args(args...));
  }
}

// The same under any letters.
template <typename... Args>
void Trace(fmt::format_string<const Args&...> pattern, const Args&... args) {
  if (Log_Is_On()) [[unlikely]] {
    trace_internal::Begin_Formatted_Line(pattern, fmt::make_format_args(args...));
  }
}

// Appends the text and, unless it is 0, the code.
void Log_Trace_Value(std::string_view text, std::uint16_t code);

// Begins the line "INICIO-PROCEDIMIENTO ANTES_PROCESAR name". An empty name reads "INDEFINIDO".
void Log_Phase_Procedure(bool after, int phase, std::string_view procedureName);

// --- Writing whether logging is on or not

void Log_Force_Line(std::string_view text, std::string_view tag = "KIV");

// Log_Error and Log_Error_Value do nothing until start-up leaves ErrorLogging::Off.
enum class ErrorLogging { Off = 0, StartingUp = 1, Running = 2 };
ErrorLogging Get_Error_Logging();
void Set_Error_Logging(ErrorLogging state);

// With a code other than 0 the text also joins the recent messages.
void Log_Error(std::string_view text, std::uint16_t code = 0);
// With a value other than 0 the text also joins the recent messages and "log_errores".
void Log_Error_Value(std::string_view text, std::uint16_t value);
// Only "log_errores", and only when `record` is set.
void Log_Error_Record_Locked(std::string_view text, bool record);

// Any thread. The texts that Log_Error and Log_Error_Value have written in this process, the first
// few of them, whether the log could be written or not: what a run that fails repeats on its
// standard error, where its user or the schedule's mail reads it. The last line counts those left
// out, when some were.
std::vector<std::string> Logged_Error_Texts();

// Everything written between the two reaches the file, and other threads' writing waits.
void Log_Forced_Begin();
void Log_Forced_End();

class ForcedLogSection {
 public:
  ForcedLogSection() { Log_Forced_Begin(); }
  ~ForcedLogSection() { Log_Forced_End(); }
  ForcedLogSection(const ForcedLogSection&) = delete;
  ForcedLogSection& operator=(const ForcedLogSection&) = delete;
};

// "\n20240131-093000<DS>09:30:00 source(line) "
std::string Format_Log_Header(bool withoutPosition);

// --- Life cycle

// Makes the caller the main thread. Until then it is the thread that started the process.
void Log_Init();

// Until the writer is started, and after it is stopped, writing goes straight to the file.
// Stopping writes out what is queued; it also happens at exit.
void Log_Writer_Start();
void Log_Writer_Stop();

// Returns when all that was written is in the file. The next write opens it again.
void Log_Close();

// For the crash handler: these write on the calling thread, and give up on a lock that is held.
bool Trace_Log_Open();
void Log_Write_Pending();
void Log_Write_Direct(std::string_view text);

}  // namespace kiv
