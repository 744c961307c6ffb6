#include "qz/base/trace_log.h"

#include <array>
#include <mutex>
#include <thread>
#include <vector>

#include "qz/base/clock.h"
#include "qz/base/fatal.h"
#include "qz/base/language.h"
#include "qz/base/local_time.h"
#include "qz/base/log_hooks.h"
#include "qz/base/text.h"
#include "qz/base/trace_output.h"
#include "qz/base/trace_position.h"

namespace kiv {
namespace {

constexpr std::uint32_t kAllDetails = 0xFFFF;
constexpr std::size_t kSideBufferMargin = 4000;
constexpr std::size_t kLongestSideLine = 120;
constexpr std::chrono::seconds kLongestWaitAtExit{2};
// The first errors say what went wrong; what follows is mostly what that brought about.
constexpr std::size_t kKeptErrorTexts = 20;

struct TraceState {
  std::atomic<std::uint32_t> details = kAllDetails;
  std::atomic<bool> verbose = false;
  std::atomic<ErrorLogging> errorLogging = ErrorLogging::Off;

  std::recursive_timed_mutex mutex;  // guards what follows, and every change of the switch
  TraceOutput output;
  LogChunk line;  // the main thread's
  // Other threads' text waits here, so as not to break into a line of the main thread.
  LogChunk side;
  std::vector<bool> switchesBeforeForcing;
  std::vector<std::string> errorTexts;  // the first kKeptErrorTexts
  std::size_t errorTextsLeftOut = 0;
};

// Never destroyed: threads may log while the process exits.
TraceState& State() {
  static auto* state = new TraceState;
  return *state;
}

std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};

bool On_Main_Thread() { return std::this_thread::get_id() == mainThread; }

// Owns nothing once the log's server is lost: the thread that reports the loss must not wait for
// one that is waiting for it.
std::unique_lock<std::recursive_timed_mutex> Lock_Log() {
  if (State().output.IsLost()) return {};
  return std::unique_lock(State().mutex);
}

void Store_Switch(bool on) {
  trace_internal::activeFlags = on ? State().details | trace_internal::kLogOn : 0;
}

void Turn_On_With_Header(bool withoutPosition) {
  Store_Switch(true);
  Log_Append({LogItem::Plain(Format_Log_Header(withoutPosition))});
}

void Write_Side_Buffer() {
  TraceState& state = State();
  if (!state.side.text.empty() && state.output.Open()) state.output.Queue(state.side);
}

void Restore_Switch(bool on) {
  Store_Switch(on);
  if (!on) Log_Close();
}

// Without statement traces nothing says when the line was written, so it gets a header.
void Write_Forced(std::initializer_list<LogItem> items) {
  const bool wasOn = Log_Is_On();
  if (!Log_Wants(LogDetailFlags::Statements) && On_Main_Thread()) Turn_On_With_Header(true);
  Store_Switch(true);
  Log_Append(items);
  Restore_Switch(wasOn);
}

void Begin_Main_Line(TraceState& state, std::string_view text) {
  state.output.Queue(state.side);
  const TracePosition position = Get_Trace_Position();
  fmt::format_to(std::back_inserter(state.line.text), "\n{}({}) t({}) {} ", position.sourceName,
                 position.line, Elapsed_Micros(), text.substr(0, LogChunk::kCapacity));
  state.output.Queue(state.line);
}

void Begin_Side_Line(LogChunk& side, std::string_view text) {
  if (side.text.size() + kLongestSideLine >= kSideBufferMargin) return;
  side.text += fmt::format("\n*(*) r({}) {} ", Elapsed_Micros(), text).substr(0, kLongestSideLine);
}

void Append_To_Side(TraceState& state, std::span<const LogItem> items) {
  const auto& procedureIsRunning = Log_Hooks().procedureIsRunning;
  const bool mainThreadIsTracing = procedureIsRunning && procedureIsRunning();
  if (!mainThreadIsTracing || state.side.text.size() + kSideBufferMargin > LogChunk::kCapacity) {
    state.output.Queue(state.side);
  }
  state.side.text += fmt::format("\n\t\t\tr({}) ", Elapsed_Micros());
  state.side.Append(items, true);
}

void Add_Recent_Message(std::string_view text, std::uint16_t code) {
  if (const auto& add = Log_Hooks().addMessageLine; add && code != 0) add(text, code);
}

std::uint32_t Detail_Of_Letter(char letter) {
  using enum LogDetailFlags;
  constexpr std::string_view kLetters = "IDMPWRTFXN";
  constexpr std::array kFlags{Statements, Details, Messages, Procedures, Windows,
                              Remote,     Tables,  Files,    Fix,        Verbose};
  const std::size_t index = kLetters.find(To_Upper_Ascii(letter));
  return index == std::string_view::npos ? 0 : static_cast<std::uint32_t>(kFlags[index]);
}

std::string_view Trace_Phase_Name(int phase) {
  static constexpr std::string_view kNames[] = {
      "INICIAR_SESION", "ABRIR_ARCHIVOS", "PROCESAR", "CERRAR_ARCHIVOS", "FINALIZAR_SESION",
      "VISUALIZAR",     "ACTUALIZAR",     "CAPTURAR", "AUMENTAR",        "INSERTAR",
      "MODIFICAR",      "BORRAR",         "TERMINAR", "POSICIONAR",      "MENU_SOBRE_OBJETO"};
  return phase >= 1 && phase <= std::ssize(kNames) ? kNames[phase - 1] : "INDEFINIDO";
}

}  // namespace

void trace_internal::Begin_Line(std::string_view text) {
  const auto lock = Lock_Log();
  if (!lock || !Log_Is_On()) return;
  TraceState& state = State();
  if (!state.output.Open()) {
    state.side = {};
  } else if (On_Main_Thread()) {
    Begin_Main_Line(state, text);
  } else {
    Begin_Side_Line(state.side, text);
  }
}

void trace_internal::Begin_Formatted_Line(fmt::string_view pattern, fmt::format_args args) {
  Begin_Line(fmt::vformat(pattern, args));
}

void trace_internal::Append(std::initializer_list<LogItem> items) {
  const auto lock = Lock_Log();
  TraceState& state = State();
  if (!lock || !Log_Is_On() || items.size() == 0 || !state.output.OpenWithVersionBlock()) return;
  if (!On_Main_Thread()) return Append_To_Side(state, items);
  state.line.Append(items);
  state.output.Queue(state.line);
}

bool Log_Has_Detail(LogDetailFlags detail) {
  return (State().details & static_cast<std::uint32_t>(detail)) != 0;
}

void Set_Log_Detail(std::string_view letters) {
  std::uint32_t details = 0;
  for (const char letter : letters) details |= Detail_Of_Letter(letter);
  const auto lock = Lock_Log();
  State().details = details;
  Store_Switch(Log_Is_On());
}

bool Log_Is_Verbose() { return State().verbose; }

bool Log_Switch(bool on) {
  const auto lock = Lock_Log();
  const bool wasOn = Log_Is_On();
  Store_Switch(!on);
  Log_Toggle();
  return wasOn;
}

void Log_Toggle(bool withoutPosition) {
  const auto lock = Lock_Log();
  if (Log_Is_On()) {
    Restore_Switch(false);
  } else {
    Turn_On_With_Header(withoutPosition);
  }
  State().verbose = Log_Wants(LogDetailFlags::Verbose);
}

void Log_Trace_Value(std::string_view text, std::uint16_t code) {
  if (code == 0) {
    Log_Append({LogItem::Plain(text)});
  } else {
    Log_Append({LogItem::Plain(text), LogItem::Integer(code)});
  }
}

void Log_Phase_Procedure(bool after, int phase, std::string_view procedureName) {
  Log_Begin_Line("INICIO-PROCEDIMIENTO");
  Log_Append({LogItem::Plain(after ? "DESPUES_" : "ANTES_"),
              LogItem::Plain(Trace_Phase_Name(phase)), LogItem::Plain(" "),
              LogItem::Plain(procedureName.empty() ? "INDEFINIDO" : procedureName)});
}

void Log_Force_Line(std::string_view text, std::string_view tag) {
  if (const auto lock = Lock_Log()) {
    Write_Forced({LogItem::Plain(tag), LogItem::Plain(": "), LogItem::Plain(text)});
  }
}

ErrorLogging Get_Error_Logging() { return State().errorLogging; }

void Set_Error_Logging(ErrorLogging state) { State().errorLogging = state; }

// With the log's lock held.
void Keep_Error_Text(std::string_view text) {
  TraceState& state = State();
  if (state.errorTexts.size() < kKeptErrorTexts) {
    state.errorTexts.emplace_back(text);
  } else {
    ++state.errorTextsLeftOut;
  }
}

void Log_Error(std::string_view text, std::uint16_t code) {
  if (Get_Error_Logging() == ErrorLogging::Off) return;
  const auto lock = Lock_Log();
  if (!lock) return;
  Keep_Error_Text(text);
  if (code == 0) return Write_Forced({LogItem::Plain(text)});
  Write_Forced({LogItem::Plain(text), LogItem::Integer(code)});
  Add_Recent_Message(text, code);
}

void Log_Error_Value(std::string_view text, std::uint16_t value) {
  if (Get_Error_Logging() == ErrorLogging::Off) return;
  const auto lock = Lock_Log();
  if (!lock) return;
  Keep_Error_Text(text);
  Log_Error_Record_Locked(text, value != 0);
  Add_Recent_Message(text, value);
  Write_Forced({LogItem::Bracketed(text), LogItem::Bracketed(value != 0 ? " V=" : ""),
                LogItem::Integer(value)});
}

void Log_Error_Record_Locked(std::string_view text, bool record) {
  const auto lock = Lock_Log();
  if (lock && record && Log_Hooks().recordError) Log_Hooks().recordError(text);
}

std::vector<std::string> Logged_Error_Texts() {
  const auto lock = Lock_Log();
  if (!lock) return {};
  std::vector<std::string> texts = State().errorTexts;
  if (const std::size_t leftOut = State().errorTextsLeftOut; leftOut > 0) {
    texts.push_back(Localized_Format(
        {"... y {} errores más", "... and {} more errors", "... e mais {} erros"}, leftOut));
  }
  return texts;
}

void Log_Forced_Begin() {
  State().mutex.lock();
  State().switchesBeforeForcing.push_back(Log_Is_On());
  if (!Log_Is_On()) Turn_On_With_Header(false);
}

void Log_Forced_End() {
  const std::lock_guard lock(State().mutex, std::adopt_lock);
  Restore_Switch(State().switchesBeforeForcing.back());
  State().switchesBeforeForcing.pop_back();
}

std::string Format_Log_Header(bool withoutPosition) {
  const LocalDate date = Get_Date();
  const LocalTimeOfDay time = Get_Time_Of_Day();
  std::string header =
      fmt::format("\n{:04}{:02}{:02}-{:02}{:02}{:02}<DS>{}", date.year, date.month, date.day,
                  time.hour, time.minute, time.second, Format_Time_Of_Day());
  const TracePosition position = withoutPosition ? TracePosition{} : Get_Trace_Position();
  if (!position.sourceName.empty()) {
    header += fmt::format("{}({}) ", position.sourceName, position.line);
  }
  return header;
}

void Log_Init() { mainThread = std::this_thread::get_id(); }

void Log_Writer_Start() {
  State().output.StartWriter();
  At_Process_Exit(Log_Writer_Stop);
}

void Log_Writer_Stop() {
  TraceState& state = State();
  if (state.output.IsLost()) return;
  // A thread stuck in a forced section must not keep the process from ending.
  const std::unique_lock lock(state.mutex, kLongestWaitAtExit);
  if (lock) Write_Side_Buffer();
  state.output.StopWriter();
}

void Log_Close() {
  const auto lock = Lock_Log();
  if (!lock) return;
  Write_Side_Buffer();
  if (State().output.IsOpen()) State().output.Close();
}

bool Trace_Log_Open() {
  if (State().output.IsOpen()) return true;
  const std::unique_lock lock(State().mutex, std::try_to_lock);
  return lock && State().output.Open();
}

void Log_Write_Pending() {
  if (Log_Is_On()) State().output.WritePendingFromCrash();
}

void Log_Write_Direct(std::string_view text) { State().output.WriteFromCrash(text); }

}  // namespace kiv
