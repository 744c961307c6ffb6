#include "builder/window_statements.h"

namespace kiv::builder {
namespace {

constexpr int kEndOfOptions = 0;
constexpr int kMarker = 0;

}  // namespace

void WindowStatement(Code& code, Opcode opcode, const Piece& object, const Operands& options,
                     const Block& onFailure) {
  code.EmitBranching(opcode, {object, options, U8(kEndOfOptions)}, onFailure);
}

void ProcessObject(Code& code, const Piece& object, const Operands& options) {
  WindowStatement(code, Opcode::ProcessObject, object, options);
}

void Verify(Code& code, const Piece& object, const Block& onFailure) {
  WindowStatement(code, Opcode::Verify, object, {}, onFailure);
}

void Select(Code& code, const Piece& object, const Block& onFailure) {
  code.EmitBranching(Opcode::Select, {object}, onFailure);
}

void NextObject(Code& code, const Piece& object) { code.Emit(Opcode::NextObject, {object}); }

void FocusLabel(Code& code, uint16_t label, const Block& onFailure) {
  code.EmitBranching(Opcode::NextObject, {U8(kLabelForm), U16(label)}, onFailure);
}

void RefreshLabel(Code& code, uint16_t label, const Block& onFailure) {
  code.EmitBranching(Opcode::RefreshLabel, {U16(label)}, onFailure);
}

void RebuildLabel(Code& code, uint16_t label) {
  code.EmitBranching(Opcode::RebuildLabel, {U16(label)});
}

void VerifyLabel(Code& code, uint16_t label, uint8_t option, const Block& onFailure) {
  code.EmitBranching(Opcode::VerifyLabel, {U8(option), U16(label)}, onFailure);
}

void ChangeStyle(Code& code, uint16_t label, const Expr& style, const Block& onFailure) {
  code.EmitBranching(Opcode::ChangeStyle, {U8(kLabelForm), U8(kMarker), U16(label), style},
                     onFailure);
}

void SetPosition(Code& code, const Piece& object, const Expr& line, const Expr& column) {
  code.Emit(Opcode::Position, {object, line, column});
}

void SetDimension(Code& code, const Piece& object, const Expr& lines, const Expr& columns) {
  code.Emit(Opcode::Dimension, {object, lines, columns});
}

void SortBy(Code& code, const Piece& block, std::string_view order) {
  code.Emit(Opcode::Sort, {ZeroTerminated(order), U8(kMarker), block});
}

void UseScheme(Code& code, const Expr& name) { code.Emit(Opcode::Scheme, {name}); }

}  // namespace kiv::builder
