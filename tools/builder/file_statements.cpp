#include "builder/file_statements.h"

namespace kiv::builder {
namespace {

enum AssociationForm { kNameOrArray = 0, kFiles = 1, kViews = 2 };
enum RebuildEnding { kHandlerFollows = 0, kBranchFollows = 1 };
constexpr int kOverSelectedRecords = 1;

Opcode Rebuild_Opcode(const std::vector<FileHandle>& files) {
  return files.size() == 1 ? Opcode::Rebuild : Opcode::RebuildFiles;
}

Operands Rebuild_Operands(const std::vector<FileHandle>& files, RebuildEnding ending) {
  Operands operands;
  for (const FileHandle& file : files) {
    operands.push_back(file);
    if (files.size() > 1) operands.push_back(U8(&file != &files.back()));
  }
  operands.push_back(U8(ending));
  return operands;
}

Operands Subscription_Operands(const KeyHandle& key, const Exprs& values,
                               const std::optional<Expr>& subscriber) {
  return {Flagged(subscriber), U8(kFileMarker), U16(key.Ref().file), key.Ref(),
          Key_Operands(values)};
}

}  // namespace

void Create_File(Code& code, const Piece& file, const Block& onFailure) {
  code.EmitBranching(Opcode::Create, {file}, onFailure);
}

void Erase_File(Code& code, const Piece& file, const Block& onFailure) {
  code.EmitBranching(Opcode::Erase, {file}, onFailure);
}

void Empty_File(Code& code, const Piece& file, const Block& onFailure) {
  code.EmitBranching(Opcode::Empty, {file}, onFailure);
}

void Rename_File(Code& code, const Piece& file, const Expr& newName, const Block& onFailure) {
  code.EmitBranching(Opcode::Rename, {file, newName}, onFailure);
}

void Flush_Files(Code& code, const Block& onFailure) {
  code.EmitBranching(Opcode::Flush, {}, onFailure);
}

void Load_Path_Aliases(Code& code, const Expr& aliasFile, const Block& onFailure) {
  code.EmitBranching(Opcode::Redirect, {aliasFile}, onFailure);
}

void Rebuild_Files(Code& code, const std::vector<FileHandle>& files, const Block& onFailure) {
  code.EmitBranching(Rebuild_Opcode(files), Rebuild_Operands(files, kBranchFollows), onFailure);
}

void Await_Tables(Code& code, const std::vector<FileHandle>& files, const Block& whenArrived) {
  code.EmitHandler(Rebuild_Opcode(files), Rebuild_Operands(files, kHandlerFollows), whenArrived);
}

void Associate(Code& code, const FileHandle& file, const Expr& nameOrArray,
               const Block& onFailure) {
  code.EmitBranching(Opcode::Associate, {U8(kNameOrArray), file, nameOrArray}, onFailure);
}

void Associate_Files(Code& code, const FileHandle& file, const FileHandle& other) {
  code.EmitBranching(Opcode::Associate, {U8(kFiles), file, other});
}

void Associate_Views(Code& code, const ViewHandle& view, const ViewHandle& other) {
  code.EmitBranching(Opcode::Associate, {U8(kViews), view.Ref(), other.Ref()});
}

void Accumulate(Code& code, const Exprs& fields, const std::optional<ViewHandle>& group,
                const Block& onFailure) {
  const Operands range = group ? Operands{U8(1), U8(kViewMarker), group->Ref()} : Operands{U8(0)};
  code.EmitBranching(Opcode::Accumulate, {range, Each(fields)}, onFailure);
}

void Subscribe(Code& code, const KeyHandle& key, const Exprs& values,
               const std::optional<Expr>& subscriber) {
  code.Emit(Opcode::Subscribe, Subscription_Operands(key, values, subscriber));
}

void Unsubscribe(Code& code, const KeyHandle& key, const Exprs& values,
                 const std::optional<Expr>& subscriber) {
  code.Emit(Opcode::Unsubscribe, Subscription_Operands(key, values, subscriber));
}

void For_Each_Selected(Code& code, uint16_t control, const Block& body) {
  code.Emit(Opcode::RecordLoopStart);
  const Label top = code.Here();
  const Label exit = code.NewLabel();
  code.Emit(Opcode::RecordLoopStep, {U8(kOverSelectedRecords), U16(control), exit});
  body();
  code.Goto(top);
  code.Bind(exit);
}

}  // namespace kiv::builder
