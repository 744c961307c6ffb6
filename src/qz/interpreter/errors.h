// Raising numbered run-time errors. The message file gives each number an action and a text; the
// program may override the actions. Interpreter thread only, except where said.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"

namespace kiv {

enum class ErrorAction : uint16_t {
  Ignore = 0,
  Message = 1,
  Warning = 2,
  Error = 3,   // ends the procedure
  Severe = 4,  // asks whether to go on
  Fatal = 5,
  Handled = 6,  // and every higher number: reported, and the program goes on
};

// Whether the operation that raised the error gives up.
constexpr bool Stops(ErrorAction action) { return action > ErrorAction::Message; }

// The error of an operand whose inline block was cut short. What cut it short has been reported
// already, so raising this reports nothing and answers that error's action.
inline constexpr RuntimeError kInlineCodeStopped{0xFFFF};

// Reports the error and answers its action; Message, and a Severe error that the user lets pass,
// answer Ignore. RuntimeError::None is no error: it does nothing and answers Ignore. Reporting can
// run program code (the trigger of "log_errores"), and a Fatal error does not return.
ErrorAction Raise_Runtime_Error(RuntimeError error);

// Whether an error was raised that nothing took over: one that ended a procedure as an error. A run
// that met one does not end as a success.
bool Errors_Ended_Procedures();

// Any thread: work that the program handed to another thread or process, as a report's generator,
// failed where no procedure could take the error. A run that met one does not end as a success.
void Note_Failed_Background_Work();
bool Background_Work_Failed();

// Appends the error's text in the current language, with its placeholders filled. True for a text
// that is meant for the user's eyes, which replaces what `text` held.
bool Format_Error_Text(RuntimeError error, std::string& text);
std::string Get_Error_Text(RuntimeError error);

// For a failure that a statement's branch takes in place of raising it. When the error's text shows
// the storage's own code for the failure, that text goes to the recent messages, where
// TEXTO_ULTIMO_ERROR finds it before any older line, and not to the log.
void Keep_Failure_Text(RuntimeError error);

// Writes `text`, followed by the error's own, as an error line whatever the error's action is.
void Show_Error_Text(RuntimeError error, std::string text = {});

// The same for a text that has "%s" and "%d" marks for these arguments.
void Report_Error_Fmt(RuntimeError error, std::string_view name, int number = 0,
                      std::string_view detail = {});

// While suspended, raising does nothing.
void Suspend_Runtime_Errors();
void Resume_Runtime_Errors();

struct RangeOverride {
  uint8_t identifier = 0;
  bool enabled = true;
  uint16_t lowest = 0;
  uint16_t highest = 0;
  ErrorAction action{};

  bool operator==(const RangeOverride&) const = default;
};

struct ActionOverride {
  uint8_t identifier = 0;
  bool enabled = true;
  ErrorAction replaced{};
  ErrorAction action{};

  bool operator==(const ActionOverride&) const = default;
};

// The first enabled entry that matches decides.
void Add_Range_Override(const RangeOverride& entry);
void Add_Action_Override(const ActionOverride& entry);

// The ring of the 32 most recent message lines. Any thread may use it.
void Add_Message_Line(std::string_view text, uint16_t code);
// The failure that the latest branch took and nobody has read, else the oldest that is still held;
// empty when there is none.
std::string Last_Message_Line();
std::string Take_Message_Line();  // the same, which is then forgotten

// Reads "werrors.drv" from the system directory, or ends the process.
void Open_Error_File();
void Close_Error_File();

}  // namespace kiv
