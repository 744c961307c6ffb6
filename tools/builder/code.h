// The statements of one procedure or handler.
//
// Emit writes any statement; the rest is shorthand for the common ones. A subsystem adds its own as
// free functions over Code, in a header of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/area.h"
#include "builder/operands.h"
#include "qz/program/code_ref.h"

namespace kiv::builder {

class FileHandle;
class ProgramBuilder;
class ViewHandle;

using Body = std::function<void(Code&)>;
using Block = std::function<void()>;

struct ProcedureHandle {
  ObjectId id = 0;
};

enum class Substitution : uint8_t { All = 0, Repeatedly = 1, FirstOnly = 2, LastOnly = 3 };

class Code {
 public:
  // Statements get line numbers from 1, in the source of this name.
  Code(ProgramBuilder& program, std::string_view source);

  ProgramBuilder& Program() { return *program_; }

  // --- Any statement

  void Emit(Opcode opcode, const Operands& operands = {});
  // Adds the branch word. With `onFailure` an error runs that block instead of being raised.
  void EmitBranching(Opcode opcode, Operands operands, const Block& onFailure = {});
  // Adds a jump over `handler`, which the run-time enters later.
  void EmitHandler(Opcode opcode, Operands operands, const Block& handler);
  // Bytes outside any statement.
  void EmitBytes(std::string_view bytes);

  Label NewLabel();
  void Bind(Label label);
  Label Here();

  // --- Variables

  Expr Parameter(std::string_view name) const;
  // Only procedures have locals, and the handlers that they register cannot see them.
  Expr Local(const Item& item);
  Expr Temporary(const ItemDesc& type);
  // Computes the value now and answers where it is.
  Expr Evaluate(const Expr& value);

  // --- Assignment and flow

  void Set(const Expr& target, const Expr& value);
  void Do(const Expr& call) { Evaluate(call); }
  void Increment(const Expr& target) { Set(target, target + 1); }
  void Substitute(const Expr& target, const Expr& sought, const Expr& replacement,
                  Substitution mode = Substitution::All);
  void RemoveDuplicates(const Expr& array);
  void RemoveElements(const Expr& array, const Exprs& indexes);

  void Goto(Label label);
  void If(const Expr& condition, const Block& then, const Block& otherwise = {});
  void IfAmong(const Expr& selector, const Exprs& values, const Block& then,
               const Block& otherwise = {});
  void While(const Expr& condition, const Block& body);
  void For(const Expr& counter, const Expr& first, const Expr& last, const Block& body);
  // Leaves the innermost loop.
  void Break();

  // Variables and fields are passed by reference, anything else by value.
  void Call(ProcedureHandle procedure, const Exprs& arguments = {});
  ProcedureHandle Self() const { return self_; }
  void Return();
  void Finish() { Emit(Opcode::Finish); }

  // --- Events, errors and the system

  // One line of the trace log, which tests read back.
  void Print(const Expr& value);
  void Pause(const Expr& seconds);
  void System(const Expr& command, const Block& onFailure = {});

  void Raise(uint16_t event);
  void WaitFor(uint16_t event);
  void OnEvent(uint16_t event, const Block& handler);
  void OnKey(uint16_t keyCode, const Block& handler);
  void OnMessage(const Block& handler);
  // The timer carries the present values of `saved` to its event.
  void StartTimer(uint16_t event, Timing timing, const Expr& when,
                  const std::optional<Expr>& key = {}, const Exprs& saved = {});
  void StopTimers(uint16_t event, const std::optional<Expr>& key = {});
  // Lets timers and messages run their procedures while this one is running.
  void AllowDispatch(bool allow = true);
  void Reserve(uint16_t resource);
  void Release(uint16_t resource);
  // Gives the errors from `lowest` to `highest` another action: 0 ignores them, 2 makes them
  // warnings.
  void OnError(int lowest, int highest, int action);

  // --- Files and records

  void Open(const FileHandle& file, const Block& onFailure = {});
  void Close(const FileHandle& file, const Block& onFailure = {});
  // A view or a group.
  void Activate(const ViewHandle& view);
  void Deactivate(const ViewHandle& view);
  void Read(const ViewHandle& view, const Locator& record, const Block& onFailure = {});
  // Assigns the values to the first fields, if any are given, and writes the record.
  void Write(const ViewHandle& view, const Exprs& values = {}, const Block& onFailure = {});
  void Rewrite(const ViewHandle& view, const Locator& record = {}, const Block& onFailure = {});
  void Delete(const ViewHandle& view, const Locator& record = {}, const Block& onFailure = {});
  void SavePosition(const ViewHandle& view, const Expr& target, const Block& onFailure = {});
  void ForEachRecord(const ViewHandle& view, const Block& body);

  // --- For ProgramBuilder and Expr

  void BeginProcedure(ProcedureHandle self, const Items& parameters);
  const Area& Locals() const { return locals_; }
  uint16_t NextLine() const { return nextLine_; }
  // The bytes of pieces that stand outside any statement, such as an attribute's expression.
  std::string Assemble(const Operands& pieces);
  CodeRef End();

 private:
  struct Jump {
    size_t position;
    Label label;
  };
  struct Assembly;

  void Append(Assembly& assembly, const Piece& piece);
  std::string InlineOperand(const Expr& value);
  void Branch(Label other, const Block& then, const Block& otherwise);
  void Loop(Label top, Label exit, const Block& body);

  ProgramBuilder* program_;
  std::string sourceName_;
  uint16_t source_;
  uint16_t nextLine_ = 1;
  ProcedureHandle self_;
  Area parameters_;
  Area locals_;

  ByteWriter bytes_;
  std::vector<std::optional<size_t>> labels_;
  std::vector<Jump> jumps_;
  std::vector<Label> loopExits_;
};

}  // namespace kiv::builder
