// The handlers of statements and of built-in functions. Each subsystem registers its own before the
// program starts. A statement or function of the language that has no handler raises an error.
//
//   void Install_Text_Builtins() {
//     Register_Builtins({
//         {BuiltinFunctionCode::Repetir, "REPETIR", Builtin_REPETIR},
//         {BuiltinFunctionCode::Mayuscula, "MAYUSCULA", Builtin_MAYUSCULA},
//     });
//   }
#pragma once

#include <initializer_list>
#include <string_view>

#include "qz/interpreter/statement.h"
#include "qz/program/builtin_function_code.h"

namespace kiv {

// It finds the cursor after the statement's header, or after the function's code byte, and may
// leave it anywhere.
using StatementHandler = StatementResult (*)(Statement& statement);

// The name, a constant text, is what the dispatcher traces; an empty one traces nothing.
struct StatementEntry {
  Opcode code;
  std::string_view name;
  StatementHandler handler;
};

struct BuiltinEntry {
  BuiltinFunctionCode code;
  std::string_view name;
  StatementHandler handler;
};

// A later entry for a code replaces the earlier one.
void Register_Statements(std::initializer_list<StatementEntry> entries);
void Register_Builtins(std::initializer_list<BuiltinEntry> entries);

// Whether the language has the code, and whether a handler is registered for it.
bool Is_Known(Opcode code);
bool Is_Known(BuiltinFunctionCode code);
bool Has_Handler(Opcode code);
bool Has_Handler(BuiltinFunctionCode code);

// The statement FUNCION.
StatementResult Call_Builtin_Function(Statement& statement);

}  // namespace kiv
