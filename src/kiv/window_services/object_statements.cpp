// The statements that change an object's definition, the program's look, or its keys.
#include <algorithm>

#include "kiv/dialogs/font_dialog.h"
#include "kiv/look/colour_scheme.h"
#include "kiv/look/font_record.h"
#include "kiv/toolkit/look.h"
#include "kiv/toolkit/toolkit.h"
#include "kiv/window_services/window_services.h"
#include "kiv/window_services/window_statements.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/statement_table.h"
#include "qz/program/object_registry.h"
#include "qz/program/window_option.h"

namespace kiv {
namespace {

// Null when there is none.
ObjectPtr Read_Object(Statement& statement) {
  // An operand without an object and a number without a definition both end as null, so callers
  // have one test to make.
  const auto id = Read_Object_Operand(statement);
  return id ? Get_Object_Def(id.value) : nullptr;
}

bool Is_Window(const ObjectDef& object) {
  return object.objectClass == ObjectClass::Container && object.kind == ObjectKind::Window;
}

// All operands are read before any test, because each read moves the statement on and an early
// return must not leave some behind. A window is passed over without a change, even with zeros,
// while for other objects a missing definition or a zero size is an error.
StatementResult Statement_DIMENSION(Statement& statement) {
  const ObjectPtr object = Read_Object(statement);
  const int16_t lines = statement.Short();
  const int16_t columns = statement.Short();
  if (object && Is_Window(*object)) return kGoOn;
  if (!object || lines == 0 || columns == 0) return Raise_Runtime_Error(RuntimeError::SizeNotSet);
  object->attr.height = lines;
  object->attr.width = columns;
  return kGoOn;
}

// Unlike a size, a position may be 0, so only a missing object is an error. A window keeps its
// position and the program goes on.
StatementResult Statement_POSICION(Statement& statement) {
  const ObjectPtr object = Read_Object(statement);
  const int16_t line = statement.Short();
  const int16_t column = statement.Short();
  if (!object) return Raise_Runtime_Error(RuntimeError::PositionNotSet);
  if (Is_Window(*object)) return kGoOn;
  object->attr.row = line;
  object->attr.column = column;
  return kGoOn;
}

StatementResult Statement_GRUPOS(Statement& statement) {
  const OperandRef view = statement.CodeReference();
  const ObjectPtr object = Get_Object_Def(statement.Object());
  // Only an object that is already bound to a file is bound anew; others are left as they are,
  // without an error.
  if (!object || object->container.boundFile == 0) return kGoOn;
  Trace(LogDetailFlags::Windows, "Objeto-> {}", object->name);
  object->container.boundFile = view.file;
  object->container.boundView = view.space;
  return kGoOn;
}

StatementResult Statement_ORDENAR(Statement& statement) {
  // The order is kept as a reference to its place in the code, so that place must be noted before
  // the text is read. The text itself is read only to step over it.
  const CodeRef order = statement.Here();
  statement.ZeroTerminated();
  statement.CodeByte();  // a marker
  if (const ObjectPtr object = Get_Object_Def(statement.Object())) {
    object->attr.order = order;
    // Called after the new order is stored, since the hook gets nothing but the object to read it
    // from.
    Call_If_Set(Window_Statement_Hooks().applySort, *object);
  }
  return kGoOn;
}

StatementResult Statement_SALVAR_RECUPERAR(Statement& statement) {
  const uint8_t mode = statement.CodeByte();
  const std::string file = statement.Text();
  Trace(LogDetailFlags::Details, "{} modo= {}", file, mode);
  const WindowStatementHooks& hooks = Window_Statement_Hooks();
  // Mode 0 saves and any other value restores. Without a hook the outcome is WindowNotOpen, which
  // is finished in the same way as an error from the work itself.
  const auto& work = mode == 0 ? hooks.savePlacements : hooks.restorePlacements;
  return Finish_With_Branch(statement, work ? work(file) : RuntimeError::WindowNotOpen);
}

StatementResult Statement_ESQUEMA(Statement& statement) {
  const std::string name = statement.Text();
  // The colours are loaded before the open forms are told of the change. Loading happens every
  // time, but the forms hear of it only when the name differs from the current scheme.
  Load_Color_Scheme(name);
  Set_Skin_Scheme(name);
  return kGoOn;
}

StatementResult Statement_REVISAR_FONT(Statement& statement) {
  const std::string title = statement.Text();
  // The font operand is needed twice: now as bytes to decode, and after the dialog as the place to
  // store the choice. The copy is taken before the first read, so it still stands at that operand.
  Statement target = statement;
  LogicalFont font = Decode_Font_Record(statement.Bytes().bytes);
  // A program without windows may get here before Qt runs, and the dialog needs it. Without a
  // display this is an error.
  if (!Start_Toolkit()) return Raise_Runtime_Error(RuntimeError::WindowNotOpen);
  // When no font is chosen, the program's variable stays as it was.
  if (!Choose_Font(font, title)) return kGoOn;

  const std::string record = Encode_Font_Record(font);
  const std::span<char> variable = target.Place().Storage();
  // Copies no more than the variable holds: of a 60-byte record, a 40-byte variable gets the first
  // 40. A longer variable keeps its remaining bytes.
  std::copy_n(record.begin(), std::min(record.size(), variable.size()), variable.begin());
  return kGoOn;
}

// Shapes other than these two are accepted and change nothing.
StatementResult Statement_PUNTERO(Statement& statement) {
  const PointerShape shape{statement.CodeByte()};
  if (shape == PointerShape::Waiting) Begin_Wait_Cursor();
  if (shape == PointerShape::Usual) End_Wait_Cursor();
  return kGoOn;
}

// The keys may be a password, so the trace shows only a key's code.
StatementResult Statement_TECLA(Statement& statement) {
  // The operands are a flag with an optional window, a flag that tells text from a single key, the
  // text or key, and a label if its marker follows. They must be read in this order. The text "AB"
  // with neither window nor label gives the hook key 0, "AB", window 0 and label 0.
  const ObjectId window = statement.CodeFlag() ? statement.Object() : 0;
  const bool isText = statement.CodeFlag();
  const std::string text = isText ? statement.Text() : std::string();
  const uint16_t key = isText ? 0 : statement.CodeWord();
  const uint16_t label = statement.Accept(kKeyLabelFollows) ? statement.CodeWord() : 0;
  Trace(LogDetailFlags::Details, "TECLA = {}", key);
  const auto& send = Window_Statement_Hooks().sendKeys;
  return Raise_Runtime_Error(send ? send(key, text, window, label) : RuntimeError::WindowNotOpen);
}

StatementResult Finish_Key_Assignment(Statement& statement, bool assigned) {
  return Finish_With_Branch(statement,
                            assigned ? RuntimeError::None : RuntimeError::KeyNotAssigned);
}

StatementResult Statement_Define_Key_By_Code(Statement& statement) {
  const bool shifted = statement.Short() != 0;
  const int code = statement.Short();
  const std::string name = statement.Text();
  Trace(LogDetailFlags::Details, "{} Cod: {}", name, code);
  const auto& assign = Window_Statement_Hooks().assignGamePadKey;
  // A hook that is not set counts as a key that could not be assigned.
  return Finish_Key_Assignment(statement, assign && assign(code, name, shifted));
}

StatementResult Statement_Define_Key_By_Place(Statement& statement) {
  const int row = statement.Short();
  const int column = statement.Short();
  const std::string name = statement.Text();
  const WindowStatementHooks& hooks = Window_Statement_Hooks();
  // The place is first turned into a key code. No hook and no key at that place look the same from
  // here on, and both end as NoKeyAtPosition. The trace shows 0 for them.
  const std::optional<int> code = hooks.keypadKeyAt ? hooks.keypadKeyAt(row, column) : std::nullopt;
  Trace(LogDetailFlags::Details, "{} Cod: {} Fila: {} Col: {}", name, code.value_or(0), row,
        column);
  if (!code) return Finish_With_Branch(statement, RuntimeError::NoKeyAtPosition);
  return Finish_Key_Assignment(statement, hooks.assignKeypadKey(*code, name));
}

}  // namespace

// Both key opcodes share one handler, because a flag in the operands tells a key from text. The
// two key definitions share a name but need separate handlers, as their operands differ.
void Register_Object_Statements() {
  Register_Statements({
      {Opcode::Dimension, "DIMENSION", Statement_DIMENSION},
      {Opcode::Position, "POSICION", Statement_POSICION},
      {Opcode::Groups, "GRUPOS", Statement_GRUPOS},
      {Opcode::Sort, "ORDENAR", Statement_ORDENAR},
      {Opcode::SaveRestore, "SALVAR_RECUPERAR", Statement_SALVAR_RECUPERAR},
      {Opcode::Scheme, "ESQUEMA", Statement_ESQUEMA},
      {Opcode::ReviewFont, "REVISAR_FONT", Statement_REVISAR_FONT},
      {Opcode::Pointer, "PUNTERO", Statement_PUNTERO},
      {Opcode::SendKey, "TECLA", Statement_TECLA},
      {Opcode::SendKeys, "TECLA", Statement_TECLA},
      {Opcode::DefineKeyByCode, "ESPECIFICAR_TECLA", Statement_Define_Key_By_Code},
      {Opcode::DefineKeyByPlace, "ESPECIFICAR_TECLA", Statement_Define_Key_By_Place},
  });
}

}  // namespace kiv
