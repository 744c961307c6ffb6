// The procedure stack: frames of running code, and the activations that hold locals and parameters.
// Interpreter thread only.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/operands.h"
#include "qz/program/procedure_def.h"

namespace kiv {

// An actual parameter is operand code, which is decoded at each use in the caller's activation.
struct Parameter {
  CodeRef code;
  size_t start = 0;
  size_t end = 0;
};

// One call of a procedure.
struct Activation : std::enable_shared_from_this<Activation> {
  std::shared_ptr<const ProcedureDef> procedure;  // none outside any procedure
  std::shared_ptr<Activation> caller;
  int depth = 0;
  std::vector<char> locals;
  std::vector<Parameter> parameters;
};

// The trace settings to put back when an untraced region ends.
struct SavedTrace {
  bool logOn = false;
  std::string detailLetters;
};

struct ProcFrame {
  ObjectId procedure = 0;  // 0 for handlers, attribute code and inline blocks
  CodeRef code;
  size_t next = 0;  // offset of the statement to run next
  bool startsRun = false;
  bool tracesEnd = false;
  std::optional<SavedTrace> suspendedTrace;
  std::shared_ptr<Activation> activation;
  Activation* outerActivation = nullptr;  // current again when the frame is popped
  std::any recordLoops;  // the POR_CADA_REGISTRO loops of this frame; they end with it
};

// Null when the current run context runs nothing. A frame does not move while it is on the stack.
ProcFrame* Current_Frame();

// The frames on the stack, in all run contexts.
size_t Procedure_Depth();

// The activation whose locals and parameters operands name.
Activation& Current_Activation();

// Makes operands name another activation's for as long as it lives.
class ActivationScope {
 public:
  explicit ActivationScope(Activation& activation);
  ~ActivationScope();
  ActivationScope(const ActivationScope&) = delete;
  ActivationScope& operator=(const ActivationScope&) = delete;

 private:
  Activation* previous_;
};

// Reads the actual parameters, if any, and pushes the procedure's frame. The value says whether it
// did; the error, which has not been raised, is that of a parameter.
Evaluated<bool> Call_Procedure(ObjectId procedure, CodeCursor* actuals);

// Pushes a frame for code that sees the current activation.
ProcFrame& Push_Code_Frame(const CodeRef& code, size_t offset);

// Pops the top frame, and answers whether it started its run.
bool End_Procedure();

// The operand code of parameter `n`, from 1; an empty number for one that was not given.
CodeCursor Param_Operand(const Activation& activation, uint16_t n);

// A null descriptor when there is no such local.
ItemPlace Local_Var_Desc(OperandRef variable);

// Stops tracing statements and their details until the frame ends, or until Resume_Trace.
void Suspend_Trace(ProcFrame& frame);
void Resume_Trace(ProcFrame& frame);

// The frames of a run that waits, base first. They keep their activations alive.
using SuspendedRun = std::vector<ProcFrame>;
SuspendedRun Suspend_Run();
void Reinstate_Run(SuspendedRun run);

// Hides the frames on the stack from Current_Frame; the answer is for Show_Frames.
size_t Hide_Frames();
void Show_Frames(size_t previouslyHidden);

// Safe on any thread.
bool Procedure_Is_Running();

void Free_All_Frames();

}  // namespace kiv
