/*
 * Keeps the interpreter's call stack. Call_Procedure builds an activation with parameters and
 * locals and pushes a frame for it; Push_Code_Frame pushes code that shares the current
 * activation; End_Procedure undoes either. The stack object holds the frames, the height and the
 * current activation, and each frame remembers the activation to return to, so frames must be
 * popped in reverse order. Suspend_Run lifts the frames of a run off the stack, and Reinstate_Run
 * puts them back on whatever is there then.
 */
#include "qz/interpreter/frames.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "qz/base/fatal.h"
#include "qz/base/message_box.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"
#include "qz/program/object_registry.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

constexpr int kMaxCallerDepth = 256;
constexpr uint16_t kUnderflowCode = 4;

constexpr std::pair<char, LogDetailFlags> kDetailLetters[] = {
    {'I', LogDetailFlags::Statements}, {'D', LogDetailFlags::Details},
    {'M', LogDetailFlags::Messages},   {'P', LogDetailFlags::Procedures},
    {'W', LogDetailFlags::Windows},    {'R', LogDetailFlags::Remote},
    {'T', LogDetailFlags::Tables},     {'F', LogDetailFlags::Files},
    {'X', LogDetailFlags::Fix},        {'N', LogDetailFlags::Verbose}};

// Frames are held by pointer, so they stay in place when the vector grows. The outermost
// activation has no procedure and depth 0; it makes the current activation valid even when no
// procedure runs.
struct Stack {
  std::vector<std::unique_ptr<ProcFrame>> frames;  // those past `height` wait to be used again
  size_t height = 0;
  size_t hidden = 0;
  std::shared_ptr<Activation> outermost = std::make_shared<Activation>();
  Activation* activation = outermost.get();
  std::vector<std::shared_ptr<Activation>> spareActivations;
} stack;

// Mirrors whether the height is above 0, so that another thread can ask without touching the
// stack. Relaxed order suffices, because no other data is read on the strength of it.
std::atomic<bool> anyFrame = false;

void Set_Height(size_t height) {
  stack.height = height;
  anyFrame.store(height > 0, std::memory_order_relaxed);
}

ProcFrame& Take_Frame() {
  // A frame used before still holds old contents, which Push_Frame or Reinstate_Run overwrites.
  if (stack.height == stack.frames.size()) stack.frames.push_back(std::make_unique<ProcFrame>());
  Set_Height(stack.height + 1);
  return *stack.frames[stack.height - 1];
}

ProcFrame& Push_Frame(const CodeRef& code, size_t offset, std::shared_ptr<Activation> activation) {
  ProcFrame& frame = Take_Frame();
  frame.procedure = 0;
  frame.code = code;
  frame.next = offset;
  frame.startsRun = false;
  frame.tracesEnd = false;
  // The raw pointer must be read before the next line moves the owner away.
  frame.outerActivation = std::exchange(stack.activation, activation.get());
  frame.activation = std::move(activation);
  return frame;
}

// A spare one still has its old locals and depth; Call_Procedure sets both.
std::shared_ptr<Activation> Take_Activation() {
  if (stack.spareActivations.empty()) return std::make_shared<Activation>();
  std::shared_ptr<Activation> activation = std::move(stack.spareActivations.back());
  stack.spareActivations.pop_back();
  return activation;
}

// One that a suspended run still holds is left to it.
void Recycle(std::shared_ptr<Activation> activation) {
  // Frames of inline code share their activation with the frame below, so ending one of them also
  // leaves the activation alone.
  if (activation.use_count() != 1) return;
  activation->procedure.reset();
  activation->caller.reset();
  activation->parameters.clear();
  stack.spareActivations.push_back(std::move(activation));
}

void Write_Numeric_Literal(ByteWriter& literal, const ValueView& value) {
  // The digit count is stored in one byte, hence the cap at 255.
  const int digits = std::min<int>(value.desc.digits + 1, std::numeric_limits<uint8_t>::max());
  const size_t length = Make_Decimal_Desc(digits, value.desc.decimals, false).length;
  std::string text = Value_To_Text(value.bytes, value.desc);
  const std::string stored(Trim(Value_To_Text_Raw(value.bytes, value.desc)));
  // The raw text is preferred when it fits the literal; otherwise the converted text stays.
  if (stored.size() <= length) text = stored;
  // Aligns to the right: "42" in a length of 6 gets 4 blanks. The inner minimum keeps the unsigned
  // subtraction from wrapping when the text is longer.
  text.insert(0, length - std::min(length, text.size()), ' ');
  literal.Write(ValueType::NumericText).U8(static_cast<uint8_t>(digits)).U8(value.desc.decimals);
  literal.PaddedText(text, length).U8(0);
}

Parameter Literal_Parameter(const ValueView& value) {
  ByteWriter literal;
  // Relies on the order of ValueType: types after NumericText are written as text, those before it
  // as their raw bytes.
  if (value.desc.type > ValueType::NumericText) {
    literal.Write(ValueType::Text).ZeroTerminated(value.Text());
  } else if (value.desc.type == ValueType::NumericText) {
    Write_Numeric_Literal(literal, value);
  } else {
    literal.Write(value.desc.type).PaddedText(value.bytes, Type_Size(value.desc.type));
  }
  // Measured first, because in the braces below Take would run before Size.
  const size_t size = literal.Size();
  return {CodeRef(literal.Take()), 0, size};
}

// An expression is computed now, once; any other operand is kept as code.
RuntimeError Read_Actual_Parameters(CodeCursor& code, size_t declared,
                                    std::vector<Parameter>& out) {
  while (code.U8() == kParameterFollows) {
    CodeCursor actual = code.Take(code.U16());
    if (!code.Ok()) return RuntimeError::InvalidStatement;
    // Surplus arguments are passed over without being evaluated, but still consumed so that the
    // cursor ends after the list.
    if (out.size() == declared) continue;
    if (actual.Peek() != kInlineBlock) {
      // Take has moved the outer cursor to the end of this argument, so the two positions enclose
      // its code.
      out.push_back({code.Code(), actual.Position(), code.Position()});
      continue;
    }
    const Evaluated<Value> value = Eval_Operand_Value(actual);
    if (!value) return value.error;
    out.push_back(Literal_Parameter(value.value.View()));
  }
  return RuntimeError::None;
}

void Trace_Call(ObjectId id, const ProcedureDef& procedure) {
  Log_Begin_Line("INICIO-PROCEDIMIENTO");
  Log_Append(
      {LogItem::Bracketed("Code="), LogItem::Integer(id), LogItem::Bracketed(procedure.name)});
}

void Trace_Return(const ProcFrame& frame) {
  if (frame.tracesEnd) Log_Begin_Line("FIN-PROCEDIMIENTO");
  if (frame.procedure != 0)
    Log_Append({LogItem::Bracketed("Code="), LogItem::Integer(frame.procedure)});
}

void Restore_Trace_Details(ProcFrame& frame) {
  if (!frame.suspendedTrace) return;
  Set_Log_Detail(frame.suspendedTrace->detailLetters);
  frame.suspendedTrace.reset();
}

[[noreturn]] void Fatal_Underflow() {
  constexpr std::string_view kNotice = "ERROR: Underflow STACK_PROC";
  Log_Error(kNotice, kUnderflowCode);
  Show_Message(kNotice);
  Exit_Failure();
}

}  // namespace

ProcFrame* Current_Frame() {
  // With 3 frames hidden and a height of 3 the answer is null; a fourth frame becomes visible as
  // soon as it is pushed.
  return stack.height > stack.hidden ? stack.frames[stack.height - 1].get() : nullptr;
}

size_t Procedure_Depth() { return stack.height; }

Activation& Current_Activation() { return *stack.activation; }

ActivationScope::ActivationScope(Activation& activation)
    : previous_(std::exchange(stack.activation, &activation)) {}

ActivationScope::~ActivationScope() { stack.activation = previous_; }

Evaluated<bool> Call_Procedure(ObjectId id, CodeCursor* actuals) {
  const ProcedurePtr procedure = Get_Procedure_Code(id);
  if (procedure == nullptr) return {false};
  // Tests the caller's depth: one at 256 may still call, and the callee at 257 may not. The error
  // is raised here, so none is answered.
  if (stack.activation->depth > kMaxCallerDepth) {
    Raise_Runtime_Error(RuntimeError::CallsTooDeep);
    return {false};
  }
  if (Log_Wants(LogDetailFlags::Procedures)) Trace_Call(id, *procedure);

  std::shared_ptr<Activation> activation = Take_Activation();
  if (actuals != nullptr) {
    // Arguments are evaluated while the caller's activation is still current, since their operands
    // name its locals and parameters.
    const RuntimeError error =
        Read_Actual_Parameters(*actuals, procedure->parameterCount, activation->parameters);
    if (Failed(error)) return {false, error};
  }
  activation->procedure = procedure;
  // Holding the caller keeps alive the locals and parameters that arguments kept as code refer to.
  activation->caller = stack.activation->shared_from_this();
  activation->depth = stack.activation->depth + 1;
  // Clears all the bytes, so nothing shows through from an earlier use of a recycled activation.
  activation->locals.assign(procedure->localsSize, '\0');

  ProcFrame& frame = Push_Frame(procedure->code, 0, std::move(activation));
  frame.procedure = id;
  frame.tracesEnd = !procedure->suspendsTrace;
  if (procedure->suspendsTrace) Suspend_Trace(frame);
  return {true};
}

ProcFrame& Push_Code_Frame(const CodeRef& code, size_t offset) {
  return Push_Frame(code, offset, stack.activation->shared_from_this());
}

bool End_Procedure() {
  ProcFrame* frame = Current_Frame();
  if (frame == nullptr) Fatal_Underflow();
  // Comes before the trace test, so that the test sees the settings from before the suspension.
  Restore_Trace_Details(*frame);
  if (Log_Wants(LogDetailFlags::Procedures)) Trace_Return(*frame);

  // The loops are destroyed while the frame's activation is still current.
  frame->recordLoops.reset();
  frame->code = {};
  stack.activation = frame->outerActivation;
  Recycle(std::move(frame->activation));
  Set_Height(stack.height - 1);
  // Lowering the height does not free the frame, so it can still be read here.
  return frame->startsRun;
}

CodeCursor Param_Operand(const Activation& activation, uint16_t n) {
  if (n >= 1 && n <= activation.parameters.size()) {
    const Parameter& parameter = activation.parameters[n - 1];
    return {parameter.code, parameter.start, parameter.end};
  }
  // The three zeros stand where Write_Numeric_Literal puts the digits, the decimals and the
  // closing byte.
  static const CodeRef emptyNumber(ByteWriter().Write(ValueType::NumericText).Zeros(3).Take());
  return CodeCursor(emptyNumber);
}

ItemPlace Local_Var_Desc(OperandRef variable) {
  Activation* activation = stack.activation;
  if (variable.space != kLocalSpace) {
    // A space above kLocalSpace names an enclosing call by depth: kLocalSpace + 3 means depth 2,
    // found by following the callers. If none has that depth, the walk ends at null.
    const int depth = variable.space - kLocalSpace - 1;
    while (activation != nullptr && activation->depth != depth)
      activation = activation->caller.get();
  }
  if (activation == nullptr || activation->procedure == nullptr) return {};
  const std::vector<ItemDesc>& locals = activation->procedure->locals;
  // Items count from 1.
  if (variable.item == 0 || variable.item > locals.size()) return {};
  return {&locals[variable.item - 1], activation->locals};
}

void Suspend_Trace(ProcFrame& frame) {
  // A second suspension would save the reduced letters and lose the original ones.
  if (frame.suspendedTrace) return;
  std::string letters;
  for (const auto& [letter, detail] : kDetailLetters) {
    if (Log_Has_Detail(detail)) letters += letter;
  }
  frame.suspendedTrace = SavedTrace{Log_Is_On(), letters};
  // "IDMP" becomes "MP": calls and messages are still traced.
  std::erase_if(letters, [](char letter) { return letter == 'I' || letter == 'D'; });
  Set_Log_Detail(letters);
}

void Resume_Trace(ProcFrame& frame) {
  // Only resuming restores the on or off state; a frame that simply ends restores the letters
  // alone.
  if (frame.suspendedTrace && frame.suspendedTrace->logOn != Log_Is_On()) Log_Toggle();
  Restore_Trace_Details(frame);
}

SuspendedRun Suspend_Run() {
  SuspendedRun run;
  while (ProcFrame* frame = Current_Frame()) {
    Restore_Trace_Details(*frame);
    stack.activation = frame->outerActivation;
    // Leaves an empty frame in the slot for reuse, while the moved frame keeps its activation
    // alive.
    run.push_back(std::exchange(*frame, {}));
    Set_Height(stack.height - 1);
    // The frame that started the run belongs to it, so it is taken before stopping.
    if (run.back().startsRun) break;
  }
  std::ranges::reverse(run);
  return run;
}

void Reinstate_Run(SuspendedRun run) {
  for (ProcFrame& waiting : run) {
    ProcFrame& frame = Take_Frame();
    frame = std::move(waiting);
    // Linked anew, since the activation below may differ from the one at suspension. Going base
    // first gives each frame its predecessor's activation.
    frame.outerActivation = std::exchange(stack.activation, frame.activation.get());
    // Suspending took the trace settings off, so they are saved afresh from the current ones.
    if (frame.procedure != 0 && frame.activation->procedure->suspendsTrace) Suspend_Trace(frame);
  }
}

size_t Hide_Frames() { return std::exchange(stack.hidden, stack.height); }
void Show_Frames(size_t previouslyHidden) { stack.hidden = previouslyHidden; }

bool Procedure_Is_Running() { return anyFrame.load(std::memory_order_relaxed); }

void Free_All_Frames() {
  // With frames hidden, End_Procedure would find none and end the program.
  stack.hidden = 0;
  while (stack.height > 0) End_Procedure();
  // Also drops the pooled frames and spare activations, and starts again with a new outermost
  // activation.
  stack = {};
}

}  // namespace kiv
