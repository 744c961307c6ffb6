/*
 * Executes program code statement by statement, in runs that nest on the machine's stack. Starting
 * a run marks its first frame; the loop then executes whatever frame is on top until that first
 * one is popped or a control word ends the run. Statements steer the loop through one shared
 * control word, which is cleared for each run and put back afterwards. Inline blocks have a loop
 * of their own, because the statement around them must go on behind the block.
 */
#include "qz/interpreter/run.h"

#include <utility>

#include "qz/interpreter/dispatch.h"
#include "qz/interpreter/frames.h"
#include "qz/interpreter/run_context.h"

namespace kiv {
namespace {

// Runs nest on the machine's stack, and an event that fires itself would exhaust it. This leaves
// room for a function that recurses, through inline blocks, to the greatest call depth.
constexpr int kMaxNestedRuns = 600;

constinit struct {
  ControlCode control = ControlCode::None;
  int nestedRuns = 0;
  bool dispatchPermitted = false;
  bool dispatchSwitch = false;
  ErrorAction inlineAction = ErrorAction::Ignore;
} state;

// Gives a run a control word of its own. Only Finish gets out to the enclosing run.
class RunScope {
 public:
  RunScope() : outer_(std::exchange(state.control, ControlCode::None)) { ++state.nestedRuns; }
  ~RunScope() {
    --state.nestedRuns;
    // The outermost run restores the word even after Finish, as no run is left to receive it.
    if (state.control != ControlCode::Finish || state.nestedRuns == 0) state.control = outer_;
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  bool TooDeep() const { return state.nestedRuns > kMaxNestedRuns; }

 private:
  ControlCode outer_;
};

// After these codes the run's frames are off the stack, and popping once more would take frames of
// the enclosing run.
bool Frames_Are_Gone(ControlCode code) {
  return code == ControlCode::EndOfRun || code == ControlCode::Suspended;
}

bool Ends_Run(ControlCode code) {
  switch (code) {
    case ControlCode::NextRecord:
    case ControlCode::Unable:
    case ControlCode::NextObject:
    case ControlCode::Finish:
    case ControlCode::Retry:
    case ControlCode::RetryWithValue:
    case ControlCode::ProceedWithValue:
    case ControlCode::RetryWithInitialValue: return true;
    default: return Frames_Are_Gone(code);
  }
}

// Pops frames up to and including the one that started the run, where End_Procedure answers true.
void Pop_Run() {
  while (!End_Procedure()) {
  }
}

ControlCode Run_Until_End() {
  const RunScope scope;
  if (scope.TooDeep()) {
    // The frame was pushed before the depth was known, so it has to go before the error is raised.
    // The 601st nested run is the first to be refused.
    Pop_Run();
    Raise_Runtime_Error(RuntimeError::CallsTooDeep);
    return ControlCode::None;
  }
  while (true) {
    const StatementResult result = Execute_Statement(*Current_Frame());
    if (state.control != ControlCode::None) [[unlikely]] {
      if (Ends_Run(state.control)) break;
      // A word that does not end runs acts on one statement only.
      state.control = ControlCode::None;
    }
    // An error ends just the procedure it happened in; the run goes on in the caller, unless the
    // popped frame was the run's first.
    if (result == ErrorAction::Error && End_Procedure()) return ControlCode::None;
  }
  if (Frames_Are_Gone(state.control)) return ControlCode::None;
  Pop_Run();
  // The answer is read before the scope's destructor puts the outer word back.
  return state.control;
}

ControlCode Start_Run() {
  const DispatchPermission noDispatch(false);
  Run_Context().pendingBreak = false;
  Current_Frame()->startsRun = true;
  return Run_Statements();
}

}  // namespace

void Set_Control_Word(ControlCode code) { state.control = code; }
ControlCode Control_Word() { return state.control; }

// Also the way to continue a reinstated run, whose frames are already on the stack and so need no
// Start_Run.
ControlCode Run_Statements() {
  const ControlCode code = Run_Until_End();
  Run_Context().pendingBreak = false;
  return code;
}

ControlCode Run_Code(const CodeRef& code, EndTrace trace) {
  return Run_Event_Code({code, 0}, trace);
}

ControlCode Run_Event_Code(const CodeEntry& entry, EndTrace trace) {
  if (!entry) return ControlCode::None;
  ProcFrame& frame = Push_Code_Frame(entry.code, entry.offset);
  const ProcedureDef* procedure = frame.activation->procedure.get();
  const bool untraced = procedure != nullptr && procedure->suspendsTrace;
  frame.tracesEnd = trace == EndTrace::On && !untraced;
  if (untraced) Suspend_Trace(frame);
  return Start_Run();
}

ControlCode Run_Procedure_By_Number(ObjectId procedure) {
  return Call_Procedure(procedure, nullptr).value ? Start_Run() : ControlCode::None;
}

RuntimeError Run_Inline_Code(CodeCursor& code) {
  if (!code.Accept(kInlineBlock)) return RuntimeError::None;
  const RunScope scope;
  if (scope.TooDeep()) return RuntimeError::CallsTooDeep;
  const DispatchPermission noDispatch(false);
  // The block is run from the cursor's own position, in a frame that ends up knowing where the
  // cursor must go on.
  ProcFrame& block = Push_Code_Frame(code.Code(), code.Position());
  block.startsRun = true;

  StatementResult result = kGoOn;
  // Stricter than the loop for whole runs: here any control word, or a result above Warning, stops
  // the block.
  while (state.control == ControlCode::None && result <= ErrorAction::Warning) {
    result = Execute_Statement(*Current_Frame());
  }
  if (state.control == ControlCode::EndOfRun) {
    // Nothing has used the popped frame again, so it still knows where the block ended.
    return code.Seek(block.next).Ok() ? RuntimeError::None : RuntimeError::InvalidStatement;
  }
  if (!Frames_Are_Gone(state.control)) Pop_Run();
  state.inlineAction = result;
  // The cursor is spoiled on purpose, so the statement around the block cannot go on reading
  // operands; the action is kept for Inline_Code_Action.
  code.Fail();
  return kInlineCodeStopped;
}

ErrorAction Inline_Code_Action() { return state.inlineAction; }

void Set_Frame_Pc(uint16_t offset) {
  if (ProcFrame* frame = Current_Frame()) frame->next = offset;
}

CodeRef Current_Code() {
  const ProcFrame* frame = Current_Frame();
  return frame != nullptr ? frame->code : CodeRef();
}

bool Dispatch_Is_Allowed() { return state.dispatchPermitted || state.dispatchSwitch; }
void Set_Dispatch_Switch(bool on) { state.dispatchSwitch = on; }

// Each permission restores what it found, so they must end in the reverse order of their making.
DispatchPermission::DispatchPermission(bool allowed)
    : previous_(std::exchange(state.dispatchPermitted, allowed)) {}

DispatchPermission::~DispatchPermission() { state.dispatchPermitted = previous_; }

}  // namespace kiv
