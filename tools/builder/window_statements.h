// The window statements beyond those of forms.h. With `onFailure` an error runs that block instead
// of being raised or dropped. `object` is a handle, or Object_Named.
#pragma once

#include "builder/code.h"
#include "qz/program/window_option.h"

namespace kiv::builder {

inline Piece Option(WindowOption option) { return U8(static_cast<int>(option)); }

// Any of the statements that take options, each followed by its own operands:
//   WindowStatement(code, Opcode::Display, form, {Option(WindowOption::BesideControl), U16(7)});
void WindowStatement(Code& code, Opcode opcode, const Piece& object, const Operands& options = {},
                     const Block& onFailure = {});

// Pops a menu up, runs a report, or displays a form.
void ProcessObject(Code& code, const Piece& object, const Operands& options = {});
void Verify(Code& code, const Piece& object, const Block& onFailure = {});
void Select(Code& code, const Piece& object, const Block& onFailure = {});
void NextObject(Code& code, const Piece& object);

void FocusLabel(Code& code, uint16_t label, const Block& onFailure = {});
void RefreshLabel(Code& code, uint16_t label, const Block& onFailure = {});
void RebuildLabel(Code& code, uint16_t label);
void VerifyLabel(Code& code, uint16_t label, uint8_t option = 0, const Block& onFailure = {});
void ChangeStyle(Code& code, uint16_t label, const Expr& style, const Block& onFailure = {});

void SetPosition(Code& code, const Piece& object, const Expr& line, const Expr& column);
void SetDimension(Code& code, const Piece& object, const Expr& lines, const Expr& columns);
void SortBy(Code& code, const Piece& block, std::string_view order);
void UseScheme(Code& code, const Expr& name);

}  // namespace kiv::builder
