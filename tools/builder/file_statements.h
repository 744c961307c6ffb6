// The statements on declared files that Code has no shorthand for. With `onFailure` an error runs
// that block instead of being raised.
#pragma once

#include <optional>
#include <vector>

#include "builder/code.h"
#include "builder/files.h"

namespace kiv::builder {

// `file` is a FileHandle, or a text that names one.
void Create_File(Code& code, const Piece& file, const Block& onFailure = {});
void Erase_File(Code& code, const Piece& file, const Block& onFailure = {});
void Empty_File(Code& code, const Piece& file, const Block& onFailure = {});
void Rename_File(Code& code, const Piece& file, const Expr& newName, const Block& onFailure = {});
void Flush_Files(Code& code, const Block& onFailure = {});
void Load_Path_Aliases(Code& code, const Expr& aliasFile, const Block& onFailure = {});

void Rebuild_Files(Code& code, const std::vector<FileHandle>& files, const Block& onFailure = {});
// `whenArrived` runs later, once the published tables among them have been received.
void Await_Tables(Code& code, const std::vector<FileHandle>& files, const Block& whenArrived);

// Gives a file another external name, or a memory file the array that holds its records.
void Associate(Code& code, const FileHandle& file, const Expr& nameOrArray,
               const Block& onFailure = {});
void Associate_Files(Code& code, const FileHandle& file, const FileHandle& other);
void Associate_Views(Code& code, const ViewHandle& view, const ViewHandle& other);

// Four fields: the quantity, its running total, the amount and its running average.
void Accumulate(Code& code, const Exprs& fields, const std::optional<ViewHandle>& group = {},
                const Block& onFailure = {});

void Subscribe(Code& code, const KeyHandle& key, const Exprs& values,
               const std::optional<Expr>& subscriber = {});
void Unsubscribe(Code& code, const KeyHandle& key, const Exprs& values,
                 const std::optional<Expr>& subscriber = {});

// Over the records selected in a bound control.
void For_Each_Selected(Code& code, uint16_t control, const Block& body);

}  // namespace kiv::builder
