#include "qz/interpreter/errors.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/end_signals.h"
#include "platform/file.h"
#include "qz/base/fatal.h"
#include "qz/base/language.h"
#include "qz/base/message_box.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/message_file.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/run_context.h"

namespace kiv {
namespace {

constexpr std::string_view kMessageFileName = "werrors.drv";
constexpr char kShowMark = '~';
constexpr std::string_view kStorageCodeMark = "%4";  // see kPlaceholderWriters
constexpr size_t kStorageCodeWriter = 4;
constexpr uint16_t kErrorLineCode = 1;
constexpr uint16_t kHighestUnnumberedCode = 2;
constexpr size_t kRingLines = 32;
constexpr size_t kLanguageCount = 3;

constexpr LocalText kSevereQuestion{". Error grave. Desea intentar seguir ejecutando ?",
                                    ". Severe error. Do you want to try continue executing ?",
                                    ". Erro grave. Deseja tentar seguir executando ?"};
constexpr LocalText kFatalNotice{". Este programa no puede continuar su ejecución.",
                                 ". This program could not continue executing.",
                                 ". Este programa não pode continuar sua execução."};

constexpr std::array kPlaceholderWriters = {Error_Field_File,         Error_Field_Position,
                                            Error_Field_Object,       Error_Field_Item,
                                            Error_Field_Storage_Code, Error_Field_Time};

struct {
  MessageFile file;
  std::vector<RangeOverride> rangeOverrides;
  std::vector<ActionOverride> actionOverrides;
  bool suspended = false;
  bool reporting = false;
} state;

// For the exit code, so it outlives the message file.
bool endedProcedures = false;
std::atomic<bool> backgroundWorkFailed = false;

struct {
  std::mutex mutex;
  std::deque<std::string> lines;  // oldest first
  // The failure that the latest branch took, which is its text whatever older lines are held.
  std::optional<std::string> branch;
} ring;

size_t Message_Length() { return Start_Configuration().messageTextLength; }

// What the "%%s" and "%%d" marks of a text stand for, in their order, and the storage's code, when
// it was taken before the text was filled.
struct TextArguments {
  std::deque<std::string_view> texts;
  int number = 0;
  std::optional<std::string> storageCode;

  std::string Take(char mark) {
    if (mark == 'd') return std::to_string(number);
    if (texts.empty()) return {};
    const std::string text(texts.front());
    texts.pop_front();
    return text;
  }
};

struct FilledText {
  std::string text;
  bool forUser = false;
};

// `pattern` starts after a '%', and is moved past the placeholder.
std::string Fill_Placeholder(std::string_view& pattern, TextArguments* arguments) {
  if (pattern.starts_with('%')) {
    pattern.remove_prefix(1);
    if (arguments == nullptr || !(pattern.starts_with('s') || pattern.starts_with('d'))) return "%";
    const char mark = pattern.front();
    pattern.remove_prefix(1);
    return arguments->Take(mark);
  }
  size_t writer = 0;
  for (; !pattern.empty() && Is_Digit(pattern.front()); pattern.remove_prefix(1)) {
    writer = std::min(writer * 10 + static_cast<size_t>(pattern.front() - '0'),
                      kPlaceholderWriters.size());
  }
  if (writer == kStorageCodeWriter && arguments != nullptr && arguments->storageCode)
    return *arguments->storageCode;
  return writer < kPlaceholderWriters.size() ? kPlaceholderWriters[writer]() : std::string();
}

// One pass, so that nothing filled in is ever taken for a mark.
FilledText Fill_Text(RuntimeError error, TextArguments* arguments = nullptr) {
  const std::string undefined =
      fmt::format("\t\tError : ({}) Indefinido. %0 %1", Error_Number(error));
  std::string_view pattern =
      state.file.Text(Error_Number(error), Get_Language(), Message_Length()).value_or(undefined);
  FilledText filled;
  while (!pattern.empty()) {
    const char character = pattern.front();
    pattern.remove_prefix(1);
    if (character == kShowMark) {
      filled.forUser = true;
    } else if (character == '%') {
      filled.text += Fill_Placeholder(pattern, arguments);
    } else {
      filled.text += character;
    }
  }
  return filled;
}

void Write_Error_Line(std::string_view text) { Log_Error_Value(text, kErrorLineCode); }

ErrorAction Find_Action(uint16_t number) {
  for (const RangeOverride& entry : state.rangeOverrides) {
    if (entry.enabled && number >= entry.lowest && number <= entry.highest) return entry.action;
  }
  const std::optional<size_t> firstGroup = state.file.FirstGroup(number);
  if (!firstGroup && !state.reporting) {
    const std::string notice = "Numero de error no pertenece a ningun grupo";
    state.reporting = true;
    Write_Error_Line(notice);
    Show_Message("ERROR : " + notice);
    state.reporting = false;
  }
  const ErrorAction action = state.file.Action(number, firstGroup.value_or(0));
  for (const ActionOverride& entry : state.actionOverrides) {
    if (entry.enabled && entry.replaced == action) return entry.action;
  }
  return action;
}

// Logs the error's text, then the text with its consequence, and answers the latter.
std::string Log_With_Consequence(RuntimeError error, const LocalText& consequence) {
  const bool wasReporting = std::exchange(state.reporting, true);
  std::string text;
  const bool forUser = Format_Error_Text(error, text);
  if (!forUser && !wasReporting) Write_Error_Line(text);
  text += Localized(consequence);
  if (!wasReporting) Write_Error_Line(text);
  state.reporting = wasReporting;
  return text;
}

std::string Prefix_Of(ErrorAction action) {
  if (action == ErrorAction::Warning) return Localized({"Advertencia:", "Warning:"});
  return action == ErrorAction::Error ? "Error:" : "";
}

void Report(RuntimeError error, ErrorAction action) {
  if (state.reporting) return;
  state.reporting = true;
  std::string text = Prefix_Of(action);
  if (Format_Error_Text(error, text)) {
    Show_Tip_Text(text);
  } else {
    Write_Error_Line(text);
  }
  state.reporting = false;
}

// A program that runs EN_CASO_DE_ERROR in a loop must not grow the list.
template <typename Override>
void Add_Once(std::vector<Override>& list, const Override& entry) {
  if (std::ranges::find(list, entry) == list.end()) list.push_back(entry);
}

}  // namespace

ErrorAction Raise_Runtime_Error(RuntimeError error) {
  if (!Failed(error) || state.suspended) return ErrorAction::Ignore;
  if (error == kInlineCodeStopped) return Inline_Code_Action();

  const ErrorAction action = Find_Action(Error_Number(error));
  switch (action) {
    case ErrorAction::Ignore: return action;
    case ErrorAction::Severe:
      // A box that a signal closed is no answer: the end that the signal asked for goes on.
      if (!Ask_Yes_No(Log_With_Consequence(error, kSevereQuestion)) && !End_Was_Asked())
        Exit_Failure();
      return ErrorAction::Ignore;
    case ErrorAction::Fatal:
      Show_Message(Log_With_Consequence(error, kFatalNotice));
      Exit_Failure();
    default:
      Report(error, action);
      if (action == ErrorAction::Error) endedProcedures = true;
      return action == ErrorAction::Message ? ErrorAction::Ignore : action;
  }
}

bool Errors_Ended_Procedures() { return endedProcedures; }

void Note_Failed_Background_Work() { backgroundWorkFailed = true; }
bool Background_Work_Failed() { return backgroundWorkFailed; }

bool Format_Error_Text(RuntimeError error, std::string& text) {
  const FilledText filled = Fill_Text(error);
  if (filled.forUser) text.clear();
  text += filled.text;
  return filled.forUser;
}

std::string Get_Error_Text(RuntimeError error) {
  return Failed(error) ? Fill_Text(error).text : std::string();
}

namespace {

std::string Message_Line(std::string_view text, uint16_t code) {
  std::string line = Error_Field_Time() + ' ';
  if (code > kHighestUnnumberedCode) line += fmt::format("({}) ", code);
  Append_Bounded(line, text, kLanguageCount * Message_Length());
  return line;
}

// Under the ring's lock.
void Keep_Line(std::string line) {
  if (ring.lines.size() == kRingLines) ring.lines.pop_front();
  ring.lines.push_back(std::move(line));
}

}  // namespace

// Only storage failures have a cause to name; a record that is not there, or the end of a file, is
// what a branch is for, and would fill the ring with nothing worth reading. So is a duplicate of a
// memory file, or a position that is not there, which the storage gives no code: that number only
// has a cause when the storage names one, as for a record that another program moved.
void Keep_Failure_Text(RuntimeError error) {
  const std::optional<std::string_view> pattern =
      state.file.Text(Error_Number(error), Get_Language(), Message_Length());
  if (!Failed(error) || !pattern || pattern->find(kStorageCodeMark) == std::string_view::npos)
    return;
  TextArguments arguments{.storageCode = Error_Field_Storage_Code()};
  if (error == RuntimeError::DuplicateKeyOrBadPosition && arguments.storageCode == "0") return;
  std::string line = Message_Line(Fill_Text(error, &arguments).text, Error_Number(error));
  const std::lock_guard lock(ring.mutex);
  // One that no branch read is held with the others, in the order in which they came.
  if (ring.branch) Keep_Line(std::move(*ring.branch));
  ring.branch = std::move(line);
}

void Show_Error_Text(RuntimeError error, std::string text) {
  if (Failed(error) && Format_Error_Text(error, text)) return;
  Write_Error_Line(text);
}

void Report_Error_Fmt(RuntimeError error, std::string_view name, int number,
                      std::string_view detail) {
  TextArguments arguments{{name, detail}, number};
  Write_Error_Line(Fill_Text(error, &arguments).text);
}

void Suspend_Runtime_Errors() { state.suspended = true; }
void Resume_Runtime_Errors() { state.suspended = false; }

void Add_Range_Override(const RangeOverride& entry) { Add_Once(state.rangeOverrides, entry); }
void Add_Action_Override(const ActionOverride& entry) { Add_Once(state.actionOverrides, entry); }

void Add_Message_Line(std::string_view text, uint16_t code) {
  std::string line = Message_Line(text, code);
  const std::lock_guard lock(ring.mutex);
  Keep_Line(std::move(line));
}

std::string Last_Message_Line() {
  const std::lock_guard lock(ring.mutex);
  if (ring.branch) return *ring.branch;
  return ring.lines.empty() ? std::string() : ring.lines.front();
}

std::string Take_Message_Line() {
  const std::lock_guard lock(ring.mutex);
  if (ring.branch) return *std::exchange(ring.branch, std::nullopt);
  if (ring.lines.empty()) return {};
  std::string line = std::move(ring.lines.front());
  ring.lines.pop_front();
  return line;
}

void Open_Error_File() {
  std::optional<std::string> bytes =
      Read_Whole_File(Native_Path(System_Path_File(kMessageFileName)));
  if (!bytes) {
    Show_Message(Localized_Format(
        {"ERROR: El archivo {} no pudo ser abierto", "ERROR: The file {} could not be opened",
         "ERRO: O arquivo {} não pôde ser aberto"},
        kMessageFileName));
    Exit_Failure();
  }
  state.file = MessageFile(std::move(*bytes));
  state.actionOverrides = state.file.Overrides();
}

void Close_Error_File() {
  state = {};
  const std::lock_guard lock(ring.mutex);
  ring.lines.clear();
  ring.branch.reset();
}

}  // namespace kiv
