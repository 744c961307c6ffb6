/*
 * Keeps the values of a program's listed variables between runs, in a file named after the
 * program, and can also take or apply such a snapshot in memory. Saving evaluates the listed
 * variables and writes them under their names, with subscripts for array elements. Restoring lets
 * the leading letter choose between matching by name and matching by list position, then converts
 * what was stored to the target's present descriptor. The shared state ties both ends together:
 * the file is not written before a restore has begun, nor after one that failed to read it.
 */
#include "qz/interpreter/persistents.h"

#include <fmt/format.h>

#include <array>
#include <map>
#include <optional>
#include <utility>

#include "platform/win_error.h"
#include "qz/base/path_names.h"
#include "qz/base/text.h"
#include "qz/interpreter/chunk_stream.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/key_handlers.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/operands.h"
#include "qz/program/object_registry.h"
#include "qz/program/program.h"
#include "qz/values/conversion.h"
#include "qz/values/fitting.h"

namespace kiv {
namespace {

constexpr std::string_view kExtension = ".prs";
constexpr uint16_t kRestoredEvent = 7;

// Chunks of one letter.
constexpr char kNamedFormat = 'M';
constexpr char kPositionalFormat = 'C';  // older; only read
constexpr char kVariableFollows = 'P';
constexpr char kEndOfValues = 'F';

// Fields of a variable's record.
constexpr char kNameField = 'N';
constexpr char kIndexField = 'I';
constexpr char kDataField = 'D';
constexpr char kEndField = 'E';

// Flags of a variable's record.
constexpr int32_t kSingleValue = 1;
// Reading does not consult this flag or kSingleValue: Convert_Stored goes by the target's own
// display flag.
constexpr int32_t kRawBytes = 2;
constexpr int32_t kIndexedElements = 4;

using Index = std::array<uint16_t, kMaxDimensions>;

struct {
  bool restoreBegun = false;
  bool programRestored = false;
  // Why a file that is there could not be read, as after an I/O error: a save would lose its
  // values.
  WinError unreadable = WinError::None;
} state;

struct ListEntry {
  uint8_t kind;
  bool hasSubstitute;  // a second operand gives the value to keep
  CodeCursor operands;
};

// An entry is a kind byte, a 16-bit length and a body of that length, whose first byte tells of a
// substitute. The body is cut out whole, so operands left half read by a failed evaluation do not
// shift the next entry. Another kind byte, or a list cut short, ends the walk.
std::optional<ListEntry> Next_Entry(CodeCursor& list) {
  const uint8_t kind = list.U8();
  if (kind != kListValue && kind != kListCheck) return std::nullopt;
  CodeCursor body = list.Take(list.U16());
  const bool hasSubstitute = body.U8() != 0;
  if (!list.Ok() || !body.Ok()) return std::nullopt;
  return ListEntry{kind, hasSubstitute, body};
}

// Walking by name ends at the first entry that is not a value, a check included; peeking leaves
// that entry unread.
std::optional<ListEntry> Next_Variable(CodeCursor& list) {
  return list.Peek() == kListValue ? Next_Entry(list) : std::nullopt;
}

// The zero-based subscripts of an element, counted in row-major order.
Index Index_Of_Element(const ItemDesc& array, size_t element) {
  Index index{};
  // The last dimension runs fastest. With bounds 1..2 and 1..3, element 4 gives 4 % 3 = 1 and
  // carries 4 / 3 = 1, so the index is {1, 1, 0}, the element with subscripts 2 and 2. Unused
  // dimensions stay 0.
  for (int dimension = array.DimensionCount() - 1; dimension >= 0; --dimension) {
    // At least 1, since the extent is a divisor below.
    const int extent = std::max(1, array.upperBounds[dimension] - array.lowerBounds[dimension] + 1);
    index[dimension] = static_cast<uint16_t>(element % extent);
    element /= extent;
  }
  return index;
}

size_t Element_Count(const ItemDesc& array, size_t storageLength) {
  return array.length == 0 ? 0 : storageLength / array.length;
}

// --- Writing

void Write_Letter(ByteWriter& stream, char letter) {
  // The braces make a string of two characters, the letter and a NUL. With parentheses the letter
  // would be taken as a count.
  Persist_Write_Chunk(stream, std::string{letter, '\0'});
}

void Write_Field(ByteWriter& record, char tag, std::string_view bytes) {
  // A field holds at most 65,535 bytes; the rest of a longer value is cut off.
  Persist_Write_Chunk(record.Write(tag), bytes.substr(0, UINT16_MAX));
}

// Convert_Stored is the inverse and must change with this. Text ends in a NUL, while binary text
// goes out raw because it may hold NULs itself. A number whose text comes out empty is stored as
// 0.
std::string Stored_Form(std::string_view bytes, const ItemDesc& desc) {
  if (desc.HasDisplayFlag(kDisplayBinaryText)) return std::string(bytes);
  const std::string text = Value_To_Text(bytes, desc);
  return (text.empty() && Is_Numeric_Type(desc.type) ? "0" : text) + '\0';
}

// The index must come before the data, because Decode_Variable files data under the last index it
// has read.
void Write_Element(ByteWriter& record, Index index, std::string_view bytes, const ItemDesc& desc) {
  Write_Field(record, kIndexField, ByteWriter().U16(index[0]).U16(index[1]).U16(index[2]).View());
  Write_Field(record, kDataField, Stored_Form(bytes, desc));
}

void Write_Variable(ByteWriter& stream, std::string_view name, const ValueView& value) {
  // Built apart from the stream, because the record's size has to be written ahead of it.
  ByteWriter record;
  Write_Field(record, kNameField, std::string(name) + '\0');
  int32_t flags = value.desc.HasDisplayFlag(kDisplayBinaryText) ? kRawBytes : 0;
  if (value.kind == OperandKind::Array) {
    flags |= kIndexedElements;
    const size_t length = value.desc.length;
    for (size_t i = 0; i < Element_Count(value.desc, value.bytes.size()); ++i) {
      Write_Element(record, Index_Of_Element(value.desc, i), value.bytes.substr(i * length, length),
                    value.desc);
    }
  } else {
    if (value.kind == OperandKind::Item) flags |= kSingleValue;
    // A value that is not an array goes under index {0, 0, 0}, where Assign_Persistent_Value looks
    // for it.
    Write_Element(record, {}, value.bytes, value.desc);
  }
  Write_Field(record, kEndField, {});

  Write_Letter(stream, kVariableFollows);
  Persist_Write_Int(stream, static_cast<int32_t>(record.Size()));
  Persist_Write_Int(stream, flags);
  Persist_Write_Chunk(stream, record.View());
}

// A variable that has no name, or cannot be fetched, is passed over.
void Write_Persistent_Values(ByteWriter& stream, CodeCursor list) {
  Write_Letter(stream, kNamedFormat);
  while (std::optional<ListEntry> entry = Next_Variable(list)) {
    Evaluated<Value> variable = Eval_Operand_Any(entry->operands);
    const std::string_view name = variable.value.desc.name;
    if (!variable || name.empty()) continue;
    // The substitute follows the variable in the same body, so this relies on the evaluation above
    // having moved the cursor past the first operand. The value is still kept under the variable's
    // own name, by which the restore finds it.
    if (entry->hasSubstitute) variable = Eval_Operand_Value(entry->operands);
    if (variable) Write_Variable(stream, name, variable.value.View());
  }
  Write_Letter(stream, kEndOfValues);
}

// --- Reading

struct StoredVariable {
  // The name and the elements are views, so the bytes they were read from must outlive this.
  std::string_view name;
  bool indexed = false;
  std::map<Index, std::string_view> elements;
};

char Read_Letter(ByteReader& stream) {
  const std::string_view chunk = Persist_Read_Chunk(stream).value_or("");
  return chunk.empty() ? '\0' : chunk.front();
}

// Takes what it can: a record that breaks off yields the fields read so far, and unknown tags are
// skipped with their chunks. The first name wins, as does the first data for an index; data before
// any index is dropped.
StoredVariable Decode_Variable(std::string_view bytes, int32_t flags) {
  StoredVariable variable;
  variable.indexed = (flags & kIndexedElements) != 0;
  ByteReader record(bytes);
  std::optional<Index> index;
  while (true) {
    const char tag = record.Read<char>();
    const std::optional<std::string_view> field = Persist_Read_Chunk(record);
    if (!field || tag == kEndField) return variable;
    if (tag == kNameField && variable.name.empty()) variable.name = Until_Nul(*field);
    if (tag == kDataField && index) variable.elements.try_emplace(*index, *field);
    if (tag == kIndexField) {
      ByteReader subscripts(*field);
      // Braces guarantee evaluation from left to right, so the subscripts are read in the order in
      // which they were written.
      index = Index{subscripts.U16(), subscripts.U16(), subscripts.U16()};
    }
  }
}

// Up to the end mark; chunks that announce no variable are passed over.
std::map<std::string_view, StoredVariable> Read_Variables(ByteReader& stream) {
  std::map<std::string_view, StoredVariable> variables;
  for (char letter = Read_Letter(stream); stream.Ok() && letter != kEndOfValues;
       letter = Read_Letter(stream)) {
    if (letter != kVariableFollows) continue;
    const int32_t length = Persist_Read_Int(stream).value_or(0);
    const int32_t flags = Persist_Read_Int(stream).value_or(0);
    const auto record = Persist_Read_Long_Chunk(stream, static_cast<uint32_t>(length));
    // A record that cannot be read ends the reading, but the variables before it are kept.
    if (!record) break;
    const StoredVariable variable = Decode_Variable(*record, flags);
    if (!variable.name.empty()) variables.try_emplace(variable.name, variable);
  }
  return variables;
}

// The target's present descriptor decides, not the one the value was saved with, so a variable
// whose type has changed gets its old text converted to the new type.
void Convert_Stored(std::span<char> out, std::string_view stored, const ItemDesc& desc) {
  if (desc.HasDisplayFlag(kDisplayBinaryText)) {
    Copy_Fitted(out, stored);
  } else {
    Text_To_Value(out, Until_Nul(stored), desc);
  }
}

RuntimeError Assign_Bytes(const Operand& target, std::string_view bytes) {
  if (target.kind == OperandKind::Record) {
    return Assign_Operand(target, {bytes, target.desc, OperandKind::Record, target.headerLength});
  }
  // The bytes already cover the whole target, so even a single item is passed as an array. Passed
  // as an item, the value would be spread over every element of an array.
  return Assign_Operand(target, {bytes, target.desc, OperandKind::Array});
}

// An array takes the elements that it still has room for; a single value fills all of it.
void Assign_Persistent_Value(const Operand& target, const StoredVariable& stored) {
  // Elements that the file lacks stay zero bytes and replace what the target held. With three
  // stored and room for five, the last two become zero bytes.
  std::string bytes(target.length, '\0');
  const size_t length = target.desc.length;
  for (size_t i = 0; i < Element_Count(target.desc, bytes.size()); ++i) {
    const bool byIndex = stored.indexed && target.kind == OperandKind::Array;
    // Matching by subscripts keeps elements in place when an array is resized: {1, 0, 0} is
    // element 3 of a 2 by 3 array but element 4 of a 2 by 4 one. Without indexes on both sides,
    // each element looks up {0, 0, 0}, so a single item takes the first element of a stored array.
    const auto element = stored.elements.find(byIndex ? Index_Of_Element(target.desc, i) : Index{});
    if (element == stored.elements.end()) continue;
    Convert_Stored(std::span(bytes).subspan(i * length, length), element->second, target.desc);
  }
  Assign_Bytes(target, bytes);
}

bool Restore_By_Name(ByteReader& stream, CodeCursor list, RestoreMode mode) {
  // All variables are read before any is stored, so the file's order need not match the list's.
  const auto variables = Read_Variables(stream);
  if (mode == RestoreMode::CheckOnly) return true;
  while (std::optional<ListEntry> entry = Next_Variable(list)) {
    Operand target;
    if (Failed(Decode_Operand(entry->operands, Allow::Anything, target))) continue;
    const auto stored = variables.find(target.desc.name);
    if (stored != variables.end()) Assign_Persistent_Value(target, stored->second);
  }
  return true;
}

bool Restore_Positional_Entry(ListEntry& entry, std::string_view stored, RestoreMode mode) {
  // A check entry stores nothing; it compares the operand's present text with the stored one, and
  // a difference ends the restore. This happens in CheckOnly mode too.
  if (entry.kind == kListCheck) return Eval_Operand_Text(entry.operands).value == Until_Nul(stored);
  if (mode == RestoreMode::CheckOnly) return true;
  Operand target;
  if (Failed(Decode_Operand(entry.operands, Allow::Anything, target))) return false;
  // Arrays and records take the stored bytes as they are; only a single item is converted.
  if (target.kind != OperandKind::Item) return !Failed(Assign_Bytes(target, stored));
  std::string bytes(target.length, '\0');
  Convert_Stored(bytes, stored, target.desc);
  return !Failed(Assign_Bytes(target, bytes));
}

// Every list entry, checks included, uses up one letter and one chunk, so list and stream must
// agree in order. Values stored before a mismatch stay stored.
bool Restore_By_Position(ByteReader& stream, CodeCursor list, RestoreMode mode) {
  while (std::optional<ListEntry> entry = Next_Entry(list)) {
    if (Read_Letter(stream) != kPositionalFormat) return false;
    const std::optional<std::string_view> stored = Persist_Read_Chunk(stream);
    if (!stored || !Restore_Positional_Entry(*entry, *stored, mode)) return false;
  }
  return true;
}

void Offer_Restored_Event(const ObjectDef& object) {
  if (const auto& dispatch = Window_Hooks().dispatchObjectEvent) {
    dispatch(object, kRestoredEvent);
  } else if (Run_Key_Table(kRestoredEvent, object.container.keys) == kKeyNotFound &&
             object.kind == ObjectKind::Window) {
    Run_Global_Key(kRestoredEvent);
  }
}

}  // namespace

std::string Persistents_To_Buffer(CodeRef list) {
  ByteWriter stream;
  Write_Persistent_Values(stream, CodeCursor(list));
  return stream.Take();
}

bool Restore_Persistents_From(CodeRef list, std::string_view snapshot, RestoreMode mode) {
  ByteReader stream(snapshot);
  return Restore_Persistent_Values(std::move(list), stream, mode);
}

bool Restore_Persistent_Values(CodeRef list, ByteReader& stream, RestoreMode mode) {
  switch (Read_Letter(stream)) {
    case kNamedFormat: return Restore_By_Name(stream, CodeCursor(list), mode);
    case kPositionalFormat: return Restore_By_Position(stream, CodeCursor(list), mode);
    default: return false;
  }
}

RuntimeError Restore_Persistents(const ObjectDef& object, std::string_view programName) {
  // Set even when there is no list or no file, since Save_Persistents does nothing without it.
  state.restoreBegun = true;
  if (object.attr.persistents) {
    const std::string path = Change_Extension(programName, kExtension);
    WinError error = WinError::None;
    const std::optional<ChunkFile> file = Persist_Open(path, error);
    // A missing file is normal on a first run, so it is neither shown nor held against a later
    // save.
    if (Failed(error) && error != WinError::FileNotFound && error != WinError::PathNotFound) {
      state.unreadable = error;
      Show_Error_Text(RuntimeError::None, fmt::format("{}: {}", path, Win_Error_Text(error)));
    }
    if (!file) return RuntimeError::StateNotOpened;
    Restore_Persistents_From(object.attr.persistents, file->chunks);
  }
  Offer_Restored_Event(object);
  return RuntimeError::None;
}

RuntimeError Save_Persistents(const ObjectDef& object, std::string_view programName) {
  // Saving before a restore has begun would replace the kept values with initial ones.
  if (!state.restoreBegun || !object.attr.persistents) return RuntimeError::None;
  const ChunkFile file{0, Persistents_To_Buffer(object.attr.persistents)};
  const std::string path = Change_Extension(programName, kExtension);
  // The error's own text names neither the file nor the cause.
  if (Failed(state.unreadable)) {
    Show_Error_Text(RuntimeError::None,
                    fmt::format("{}: not read at the start ({}), so kept as it was", path,
                                Win_Error_Text(state.unreadable)));
    return RuntimeError::StateNotSaved;
  }
  const WinError saved = Persist_Create(path, file);
  if (!Failed(saved)) return RuntimeError::None;
  Show_Error_Text(RuntimeError::None, fmt::format("{}: {}", path, Win_Error_Text(saved)));
  return RuntimeError::StateNotSaved;
}

void Restore_Program_Persistents() {
  // The flag is set before the work starts, so a call made by program code during the restore
  // returns at once.
  if (std::exchange(state.programRestored, true)) return;
  if (const ObjectPtr start = Get_Object_Def(Program_Header().startObject)) {
    Restore_Persistents(*start, Program_Base_Name());
  }
}

RuntimeError Save_Program_Persistents() {
  if (!state.restoreBegun) return RuntimeError::None;
  const ObjectPtr start = Get_Object_Def(Program_Header().startObject);
  return start ? Save_Persistents(*start, Program_Base_Name()) : RuntimeError::None;
}

// Needed before another program runs in this process; otherwise its values would not be restored,
// and an earlier read error would still block its saves.
void Reset_Persistents() { state = {}; }

}  // namespace kiv
