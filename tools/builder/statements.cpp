#include <stdexcept>

#include "builder/code.h"
#include "builder/files.h"

namespace kiv::builder {
namespace {

template <typename Enum>
Piece Byte_Of(Enum value) {
  return U8(static_cast<int>(value));
}

Operands Timer_Operands(uint16_t event, const std::optional<Expr>& key, Timing timing) {
  const Piece followsClock = U8(0);
  return {Byte_Of(Switch::Timer), U16(event), Flagged(key), followsClock, Byte_Of(timing)};
}

Operands View_Switch(const ViewHandle& view) {
  const Piece closeMode = U8(0);
  return {Byte_Of(Switch::View), closeMode, U8(kViewMarker), view.Ref()};
}

Operands Write_Operands(const ViewHandle& view, const Locator& record) {
  const Piece clearedField = U8(0);
  const Piece flags = U8(0);
  return {clearedField, flags, Clause(view.Ref(), record)};
}

}  // namespace

// --- Assignment and flow

void Code::Set(const Expr& target, const Expr& value) {
  if (const Expr::Computation* compute = value.Computes()) {
    (*compute)(*this, target);
  } else {
    Emit(Opcode::Assign, {value, target});
  }
}

void Code::Substitute(const Expr& target, const Expr& sought, const Expr& replacement,
                      Substitution mode) {
  Emit(Opcode::Substitute, {Byte_Of(mode), sought, target, replacement});
}

void Code::RemoveDuplicates(const Expr& array) { Emit(Opcode::RemoveDuplicates, {array}); }

void Code::RemoveElements(const Expr& array, const Exprs& indexes) {
  Emit(Opcode::RemoveElements, {array, Each(indexes), U8(0)});
}

void Code::Goto(Label label) { Emit(Opcode::Goto, {label}); }

// The statement before has jumped to `other` unless `then` is to run.
void Code::Branch(Label other, const Block& then, const Block& otherwise) {
  const Label end = NewLabel();
  then();
  if (otherwise) Goto(end);
  Bind(other);
  if (otherwise) otherwise();
  Bind(end);
}

void Code::If(const Expr& condition, const Block& then, const Block& otherwise) {
  const Label other = NewLabel();
  Emit(Opcode::If, {condition, other});
  Branch(other, then, otherwise);
}

void Code::IfAmong(const Expr& selector, const Exprs& values, const Block& then,
                   const Block& otherwise) {
  const Label other = NewLabel();
  Emit(Opcode::Case,
       {selector, Sized({U16(static_cast<int>(values.size())), Each(values)}), other});
  Branch(other, then, otherwise);
}

void Code::Loop(Label top, Label exit, const Block& body) {
  loopExits_.push_back(exit);
  body();
  loopExits_.pop_back();
  Goto(top);
  Bind(exit);
}

void Code::While(const Expr& condition, const Block& body) {
  const Label top = Here();
  const Label exit = NewLabel();
  Emit(Opcode::If, {condition, exit});
  Loop(top, exit, body);
}

void Code::For(const Expr& counter, const Expr& first, const Expr& last, const Block& body) {
  Set(counter, first);
  While(counter <= last, [&] {
    body();
    Increment(counter);
  });
}

void Code::Break() {
  if (loopExits_.empty()) throw std::logic_error("Break outside a loop");
  Goto(loopExits_.back());
}

void Code::Call(ProcedureHandle procedure, const Exprs& arguments) {
  Operands operands = {U32(procedure.id)};
  for (const Expr& argument : arguments) {
    operands.push_back(U8(kParameterFollows));
    operands.push_back(Sized({argument.Computes() != nullptr ? Inline(argument) : argument}));
  }
  operands.push_back(U8(kEndOfList));
  Emit(Opcode::Call, operands);
}

void Code::Return() { Emit(Opcode::EndProcedure); }

// --- Events, errors and the system

void Code::Print(const Expr& value) { Emit(Opcode::Log, {value}); }

void Code::Pause(const Expr& seconds) { Emit(Opcode::Pause, {seconds}); }

void Code::System(const Expr& command, const Block& onFailure) {
  EmitBranching(Opcode::System, {command, U8(0)}, onFailure);
}

void Code::Raise(uint16_t event) { Emit(Opcode::Event, {U16(event)}); }

void Code::WaitFor(uint16_t event) { Emit(Opcode::WaitEvent, {U16(event)}); }

void Code::OnEvent(uint16_t event, const Block& handler) {
  EmitHandler(Opcode::OnEvent, {U16(event)}, handler);
}

void Code::OnKey(uint16_t keyCode, const Block& handler) {
  EmitHandler(Opcode::OnKey, {U16(keyCode)}, handler);
}

void Code::OnMessage(const Block& handler) { EmitHandler(Opcode::OnMessage, {}, handler); }

void Code::StartTimer(uint16_t event, Timing timing, const Expr& when,
                      const std::optional<Expr>& key, const Exprs& saved) {
  Emit(Opcode::Activate, {Timer_Operands(event, key, timing), when, Persistent_List(saved)});
}

void Code::StopTimers(uint16_t event, const std::optional<Expr>& key) {
  Emit(Opcode::Deactivate, {Timer_Operands(event, key, Timing::Now), Persistent_List({})});
}

void Code::AllowDispatch(bool allow) {
  Emit(allow ? Opcode::Activate : Opcode::Deactivate, {Byte_Of(Switch::Dispatch)});
}

void Code::Reserve(uint16_t resource) { Emit(Opcode::ReserveResource, {U16(resource)}); }

void Code::Release(uint16_t resource) { Emit(Opcode::ReleaseResource, {U16(resource)}); }

void Code::OnError(int lowest, int highest, int action) {
  const Piece identifier = U8(1);
  const Piece enabled = U8(1);
  const Piece rangeForm = U8(2);
  const Piece actionFollows = U8(0);
  Emit(Opcode::OnError,
       {identifier, enabled, rangeForm, U16(lowest), U16(highest), actionFollows, U8(action)});
}

// --- Files and records

void Code::Open(const FileHandle& file, const Block& onFailure) {
  EmitBranching(Opcode::Open, {file, U8(0)}, onFailure);
}

void Code::Close(const FileHandle& file, const Block& onFailure) {
  EmitBranching(Opcode::Close, {file}, onFailure);
}

void Code::Activate(const ViewHandle& view) { Emit(Opcode::Activate, View_Switch(view)); }

void Code::Deactivate(const ViewHandle& view) { Emit(Opcode::Deactivate, View_Switch(view)); }

void Code::Read(const ViewHandle& view, const Locator& record, const Block& onFailure) {
  EmitBranching(Opcode::Read, {Clause(view.Ref(), record)}, onFailure);
}

void Code::Write(const ViewHandle& view, const Exprs& values, const Block& onFailure) {
  for (size_t i = 0; i < values.size(); ++i) Set(view.Field(i + 1), values[i]);
  EmitBranching(Opcode::Write, Write_Operands(view, Current()), onFailure);
}

void Code::Rewrite(const ViewHandle& view, const Locator& record, const Block& onFailure) {
  EmitBranching(Opcode::Rewrite, Write_Operands(view, record), onFailure);
}

void Code::Delete(const ViewHandle& view, const Locator& record, const Block& onFailure) {
  EmitBranching(Opcode::Delete, {U8(0), Clause(view.Ref(), record)}, onFailure);
}

void Code::SavePosition(const ViewHandle& view, const Expr& target, const Block& onFailure) {
  EmitBranching(Opcode::Cursor, {U8(kViewMarker), view.Ref(), target}, onFailure);
}

void Code::ForEachRecord(const ViewHandle& view, const Block& body) {
  Emit(Opcode::RecordLoopStart);
  const Label top = Here();
  const Label exit = NewLabel();
  Emit(Opcode::RecordLoopStep, {U8(0), view.Ref(), exit});
  Loop(top, exit, body);
}

}  // namespace kiv::builder
