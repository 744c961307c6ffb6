/*
 * Runs lookup clauses: compiled code that says which record of a view to find, so that a field can
 * be read from it or stored in it. A clause is cut out of its length-prefixed block, its header is
 * decoded, its key, count or position is evaluated, and the view is moved. Then either a chained
 * lookup takes over or the operation passed in by the caller runs on the record buffer. Reading,
 * storing and rereading share this path and differ in that operation. One nesting counter bounds
 * the recursion through chains, keys and defaults.
 */
#include "qz/interpreter/lookup.h"

#include <algorithm>
#include <optional>

#include "db/file_layer.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/frames.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/operands.h"
#include "qz/values/conversion.h"
#include "qz/values/fitting.h"

namespace kiv {
namespace {

constexpr const char* kScratchOwner = "lookup";
constexpr uint16_t kViewWordLength = 4;
constexpr int kMaxLookupNesting = 64;

// Lookups nest through chains, keys and defaults.
int lookupNesting = 0;

// Fills a key value segment by segment.
class KeyBuilder {
 public:
  // The segments are a view of the key's definition, which must outlive the builder.
  KeyBuilder(const RecordFile& file, const KeyDef& key) : segments_(key.segments) {
    value_.bytes.resize(key.length);
    // In a keyed file, the key of one view starts with that view's hidden word.
    if (file.Kind() == StorageKind::Keyed && !key.allViews && !segments_.empty()) {
      // No operand is given for the hidden word: its segment is skipped and its bytes stay zero,
      // but they count in the length. Values start at byte 4, or at the end of a shorter key.
      segments_ = segments_.subspan(1);
      offset_ = value_.length = std::min(kViewWordLength, key.length);
    }
  }

  bool IsFull() const { return segments_.empty(); }
  const KeySegment& NextSegment() const { return segments_.front(); }
  KeyValue Take() { return std::move(value_); }

  // Writes one segment at the current offset. The offset moves by the whole segment, while the
  // length may stop at the end of the text: "GAR" in a 10-byte segment at offset 4 gives length 7
  // with asFarAsItGoes and 14 without, and offset 14 in both cases.
  RuntimeError Add(const ValueView& value, bool asFarAsItGoes) {
    ItemDesc item = NextSegment().item;
    item.length = NextSegment().length;
    segments_ = segments_.subspan(1);
    // Checked before the part is cut out, since a span may not reach past the buffer.
    if (offset_ + item.length > value_.bytes.size()) return RuntimeError::UndefinedKey;
    const std::span<char> part = std::span(value_.bytes).subspan(offset_, item.length);
    const RuntimeError error = Convert_Value(part, value.bytes, item, value.desc);
    const size_t used = asFarAsItGoes ? Until_Nul({part.data(), part.size()}).size() : part.size();
    value_.length = static_cast<uint16_t>(offset_ + used);
    offset_ += part.size();
    return error;
  }

 private:
  std::span<const KeySegment> segments_;
  KeyValue value_;
  size_t offset_ = 0;
};

// Empty when either the file or the key is unknown; the callers answer UndefinedKey.
std::optional<KeyBuilder> Start_Key(FileNumber file, ViewNumber key) {
  const RecordFile* recordFile = Get_File(file);
  const KeyDef* definition = Get_Key_Def(file, key);
  if (recordFile == nullptr || definition == nullptr) return std::nullopt;
  return KeyBuilder(*recordFile, *definition);
}

Evaluated<KeyValue> Read_Key_Operands(CodeCursor& code, KeyBuilder& key, bool partial) {
  // The key may come as one literal, which replaces the buffer from byte 0, including the place of
  // the hidden word. The segments aren't used then, and a literal longer than the key is cut to
  // its length.
  if (code.Accept(kKeyMarker)) {
    const std::string_view literal = code.Bytes(code.U16());
    KeyValue value = key.Take();
    Copy_Fitted(value.bytes, literal);
    value.length = static_cast<uint16_t>(std::min(literal.size(), value.bytes.size()));
    return {value};
  }
  // Stops at the closing zero or when no segment is left. Fewer values than segments give a
  // shorter key, a prefix; surplus ones stay in the code, where Build_Key_Value finds them instead
  // of the zero.
  while (!key.IsFull() && code.Peek() != 0) {
    // One scope for each operand: the borrowed value has to last just until Add has converted it
    // into the key.
    ScratchScope scope(kScratchOwner);
    ValueView operand;
    RuntimeError error = Borrow_Operand_Value(code, Allow::Literals, scope, operand);
    // Can be known only after the operand is read. A partial value must be the last, because a gap
    // inside the key would not be a prefix.
    const bool isLast = code.Peek() == 0;
    if (!Failed(error))
      error = key.Add(operand, partial && isLast && key.NextSegment().TakesPartialValue());
    if (Failed(error)) return {{}, error};
  }
  return {key.Take()};
}

void Trace_Key(const KeyValue& key) {
  Log_Begin_Line("          CLAVE");
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Integer(key.length),
                LogItem::Raw(std::string_view(key.bytes).substr(0, key.length))});
  }
  Log_Begin_Line("               ");
}

struct LookupBlock {
  std::optional<CodeCursor> defaultValue;
  CodeCursor clause;
};

// Reads the flag byte and, if it announces a default, a 16-bit length and that many bytes of code.
std::optional<CodeCursor> Take_Default(CodeCursor& code) {
  if (code.U8() != kLookupHasDefault) return std::nullopt;
  return code.Take(code.U16());
}

// The default comes before the clause in the code, so it must be read first. With a default of 6
// bytes and a clause of 20, the cursor moves 1 + 2 + 6 + 2 + 20 = 31 bytes.
LookupBlock Take_Block(CodeCursor& code) {
  const std::optional<CodeCursor> defaultValue = Take_Default(code);
  return {defaultValue, code.Take(code.U16())};
}

// The target is the view whose record is wanted, the locator is what it is found through. A clause
// of the View way holds one reference that serves as both.
LookupHeader Read_Clause_Header(CodeCursor& code) {
  const LookupFlags flags = LookupFlags::From(code.U8());
  const OperandRef target = Read_Reference(code);
  return {flags, target, flags.way != LookupWay::View ? Read_Reference(code) : target};
}

// This test and the next rely on the order of the LookupMode values; a new mode put inside a range
// joins it.
bool Takes_Key(LookupMode mode) {
  return mode >= LookupMode::KeyEqual && mode <= LookupMode::KeyNearest;
}
bool Takes_Count(LookupMode mode) {
  return mode >= LookupMode::Numbered && mode <= LookupMode::Backward;
}

// The cursor must stand just after the header. The mode decides which operands are read from it,
// and nothing moves until they have all been evaluated without error.
RuntimeError Position_View(CodeCursor& clause, const LookupHeader& header, LockMode lock) {
  const LookupMode mode = header.flags.mode;
  const OperandRef locator = header.locator;
  Evaluated<KeyValue> key;
  Evaluated<int32_t> count;
  Evaluated<Value> position;
  if (Takes_Key(mode)) key = Build_Key_Value(clause, locator.file, locator.space, true);
  if (Takes_Count(mode)) count = Eval_Operand_I32(clause);
  if (mode == LookupMode::AtPosition) position = Eval_Operand_Value(clause);
  for (const RuntimeError error : {key.error, count.error, position.error}) {
    if (Failed(error)) return error;
  }
  // Here the locator's space is a key and the target's is the view to fill, so both are passed;
  // the reads below move the locator itself.
  if (header.flags.way == LookupWay::Key) {
    const std::string_view value = std::string_view(key.value.bytes).substr(0, key.value.length);
    return Read_By_Key(locator.file, header.target.space, locator.space, mode, value, lock);
  }
  if (mode == LookupMode::AtPosition) {
    return Read_At_Position(locator.file, locator.space,
                            RecordPosition::From(position.value.bytes));
  }
  return Read_Record(locator.file, locator.space, header.flags.way, mode, count.value, lock);
}

// The operation is held by reference, so the caller's function must live until the lookup returns.
struct Access {
  const RecordOperation& operation;
  LockMode lock = LockMode::Read;
  bool stores = false;  // the operation changes the record, which is then rewritten
};

std::optional<RecordPosition> Position_Of(OperandRef view) {
  RecordPosition position;
  return Failed(Get_Position(view.file, view.space, position)) ? std::nullopt
                                                               : std::optional(position);
}

// False when the mode is another, no window layer has set the hook, or the hook declines; the
// ordinary positioning then goes on.
bool Locates_Under_Cursor(const LookupHeader& header) {
  const auto& locate = Window_Hooks().positionUnderCursor;
  return header.flags.mode == LookupMode::UnderCursor && locate &&
         locate(header.locator.file, header.locator.space);
}

// `held` is the buffer as it was, when the record found is the one that the view held.
RuntimeError Apply(const Access& access, OperandRef view, std::span<char> record,
                   std::optional<std::span<char>> held) {
  // A read uses the saved buffer when the view already held this record, so it sees values the
  // program has changed there but not yet written.
  if (!access.stores) return access.operation(held.value_or(record));
  // A store goes into both copies. If the program had changed A from 3 to 5 in the buffer and B is
  // stored as 9, the file gets A=3 and B=9, and the buffer put back afterwards holds A=5 and B=9.
  if (held) access.operation(*held);
  const RuntimeError error = access.operation(record);
  return Failed(error) ? error : Rewrite_Record(view.file, view.space);
}

RuntimeError Run_Lookup(CodeCursor clause, const Access& access,
                        std::optional<OperandRef> ownView = {});

RuntimeError Apply_At_Clause_Record(CodeCursor& clause, const LookupHeader& header,
                                    const Access& access) {
  const OperandRef target = header.target;
  const RecordFile* file = Get_File(target.file);
  if (file == nullptr || !file->IsOpen()) return RuntimeError::FileNotOpen;
  const RecordView* view = Get_View(target.file, target.space);
  if (view == nullptr) return RuntimeError::LookupViewMissing;

  ScratchScope scope(kScratchOwner);
  const std::span<char> record = view->record;
  // Positioning overwrites the view's buffer, so its contents are saved first. The scope keeps the
  // copy alive through any chained lookup; first() trims the scratch area to the record's size.
  const std::span<char> held = Take_Scratch(scope, record.size()).first(record.size());
  std::ranges::copy(record, held.begin());
  const std::optional<RecordPosition> before = Position_Of(target);

  if (Locates_Under_Cursor(header)) return RuntimeError::None;
  if (const RuntimeError error = Position_View(clause, header, access.lock); Failed(error))
    return error;
  // Must be compared before the operation or the chain runs, as either could move the view again.
  // A view that had no position never counts as holding the same record.
  const bool sameRecord = before && before == Position_Of(target);
  const RuntimeError result =
      header.flags.chained
          ? Run_Lookup(Take_Block(clause).clause, access)
          : Apply(access, target, record, sameRecord ? std::optional(held) : std::nullopt);
  // With the restore flag the view goes back to its earlier record by reading it again. Otherwise
  // a store on the same record puts back the saved buffer, which by now contains the stored field.
  if (header.flags.restore && before) {
    Read_At_Position(target.file, target.space, *before);
  } else if (sameRecord && access.stores) {
    std::ranges::copy(held, record.begin());
  }
  return result;
}

RuntimeError Run_Lookup(CodeCursor clause, const Access& access,
                        std::optional<OperandRef> ownView) {
  LookupHeader header = Read_Clause_Header(clause);
  if (!clause.Ok()) return RuntimeError::InvalidStatement;
  // The field's own view takes the place of the target written in the clause. The locator follows
  // it only for the View way, where the two are one; in other cases it keeps the clause's.
  if (ownView) {
    header.target = *ownView;
    if (header.flags.way == LookupWay::View) header.locator = *ownView;
  }
  // The count is raised before the test, so 64 lookups can be open at once and the 65th answers
  // CallsTooDeep. It must be lowered on both outcomes, or later lookups would run out of depth.
  ++lookupNesting;
  const RuntimeError result = lookupNesting > kMaxLookupNesting
                                  ? RuntimeError::CallsTooDeep
                                  : Apply_At_Clause_Record(clause, header, access);
  --lookupNesting;
  return result;
}

LookupBlock Block_Of(const Operand& field) {
  // Works on a copy of the cursor, so the field's block can be read from its start at the next
  // fetch or store.
  CodeCursor code = field.lookup->block;
  return Take_Block(code);
}

std::optional<OperandRef> Own_View_Of(const Operand& field) {
  return field.lookup->readsOwnView ? std::optional(field.reference) : std::nullopt;
}

bool Lies_In(const Operand& field, std::span<const char> record) {
  // The sum is made in 64 bits so that it can't wrap. A field at offset 20 with length 8 needs a
  // record of at least 28 bytes.
  return uint64_t{field.offset} + field.length <= record.size();
}

RuntimeError Fetch_Default(CodeCursor code, const Operand& field, std::span<char> out) {
  // The same limit as in Run_Lookup, here tested before counting: a default may itself be a field
  // with a lookup, and so recurse.
  if (lookupNesting >= kMaxLookupNesting) return RuntimeError::CallsTooDeep;
  ++lookupNesting;
  const Evaluated<Value> value = Eval_Operand_Any(code);
  --lookupNesting;
  return value ? Shape_For_Operand(field, value.value.View(), out) : value.error;
}

}  // namespace

Evaluated<KeyValue> Build_Key_Value(CodeCursor& code, FileNumber file, ViewNumber key,
                                    bool partial) {
  std::optional<KeyBuilder> builder = Start_Key(file, key);
  if (!builder) return {{}, RuntimeError::UndefinedKey};
  Evaluated<KeyValue> value = Read_Key_Operands(code, *builder, partial);
  if (!value) return value;
  // Traced before the closing zero is checked, so a key refused for having too many values still
  // appears in the log.
  if (Log_Wants(LogDetailFlags::Statements)) Trace_Key(value.value);
  if (!code.Accept(0)) return {{}, RuntimeError::TooManyKeyValues};
  return value;
}

Evaluated<KeyValue> Key_Value_From(const ValueView& value, FileNumber file, ViewNumber key) {
  std::optional<KeyBuilder> builder = Start_Key(file, key);
  if (!builder || builder->IsFull()) return {{}, RuntimeError::UndefinedKey};
  // The one value fills the first segment the caller can set, and the rest of the key stays out of
  // the length. Text counts up to its end, so it works as a prefix; other types count the whole
  // segment.
  const RuntimeError error = builder->Add(value, Is_Text_Type(builder->NextSegment().Type()));
  return {builder->Take(), error};
}

RuntimeError Access_Lookup_Field(CodeCursor& code, const RecordOperation& operation,
                                 LockMode lock) {
  // Moves the caller's cursor past the whole block, whatever the outcome, and doesn't use the
  // default.
  return Run_Lookup(Take_Block(code).clause, {operation, lock});
}

RuntimeError Position_And_Reread(CodeCursor& code) {
  const OperandRef view = Read_Reference(code);
  return Access_Lookup_Field(
      code, [view](std::span<char>) { return Reread_Record(view.file, view.space); });
}

// The cursor is taken by value, so the caller can look at the mode and then run the same code from
// the start.
LookupMode Clause_Mode(CodeCursor code) {
  Read_Reference(code);
  CodeCursor clause = Take_Block(code).clause;
  return Read_Clause_Header(clause).flags.mode;
}

RuntimeError Position_And_Reread_Range(CodeCursor& code) {
  const OperandRef view = Read_Reference(code);
  CodeCursor clause = Take_Block(code).clause;
  LookupHeader header = Read_Clause_Header(clause);
  if (!clause.Ok()) return RuntimeError::InvalidStatement;
  // The clause's own mode is replaced, so Position_View chooses operands and read for Next.
  // Run_Lookup is bypassed as well: no buffer is saved and no chain is followed.
  header.flags.mode = LookupMode::Next;
  const RuntimeError error = Position_View(clause, header, LockMode::Read);
  return Failed(error) ? error : Reread_Record(view.file, view.space);
}

LookupHeader Read_Lookup_Header(CodeCursor& code) {
  Take_Default(code);
  return Read_Clause_Header(code);
}

// The lengths in the block are enough to step over it; no operand is evaluated.
void Skip_Lookup(CodeCursor& code) { Take_Block(code); }

RuntimeError Fetch_Through_Lookup(const Operand& field, std::span<char> out) {
  // Kept until the function returns, so that the lookup's operands and the default are both
  // evaluated under the activation that the field belongs to.
  const ActivationScope scope(*field.lookup->activation);
  const LookupBlock block = Block_Of(field);
  // Cleared first, so a lookup that fails without a default leaves zero bytes rather than old
  // contents.
  std::ranges::fill(out, '\0');
  const RecordOperation fetch = [&field, &out](std::span<char> record) {
    if (!Lies_In(field, record)) return RuntimeError::UnknownItem;
    Copy_Fitted(out, {record.data() + field.offset, field.length});
    return RuntimeError::None;
  };
  const RuntimeError error = Run_Lookup(block.clause, {fetch}, Own_View_Of(field));
  // The default stands in for a failed lookup, but not when inline code was stopped: that must
  // reach the caller as it is.
  if (!Failed(error) || !block.defaultValue || error == kInlineCodeStopped) return error;
  return Fetch_Default(*block.defaultValue, field, out);
}

RuntimeError Store_Through_Lookup(const Operand& field, std::string_view bytes) {
  const ActivationScope scope(*field.lookup->activation);
  const RecordOperation store = [&field, &bytes](std::span<char> record) {
    if (!Lies_In(field, record)) return RuntimeError::UnknownItem;
    // The bytes are aligned to the end of the field: 2 bytes for a field at offset 10 with length
    // 4 go to 12 and 13, and 10 and 11 stay as they were. They must not be longer than the field.
    std::ranges::copy(bytes, record.subspan(field.offset + field.length - bytes.size()).begin());
    return RuntimeError::None;
  };
  // A default plays no part in a store, so a record that isn't found is reported as the lookup's
  // error.
  return Run_Lookup(Block_Of(field).clause, {store, LockMode::Read, true}, Own_View_Of(field));
}

}  // namespace kiv
