// Decoding operands, and fetching and storing their values. Errors are returned, not raised, and
// malformed code gives RuntimeError::InvalidStatement. Interpreter thread only.
//
// Handlers of statements have shorter forms in statement.h; attributes have theirs in evaluate.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/scratch.h"
#include "qz/interpreter/value.h"

namespace kiv {

struct Activation;

// The lookup block of a field that is taken from another record.
struct PendingLookup {
  CodeCursor block;
  Activation* activation;  // whose locals its operands name
  bool readsOwnView;       // the block's view is that of the field
};

// Where an operand's value is. `storage` is good only until program code runs or a file closes.
struct Operand {
  ItemDesc desc;  // of one element
  OperandKind kind = OperandKind::Item;
  bool isLiteral = false;
  uint16_t headerLength = 0;
  OperandRef reference;     // after following parameters and qualifiers
  uint32_t offset = 0;      // in the record or variable area
  uint32_t length = 0;      // of the whole value
  char* storage = nullptr;  // null for a literal and with a lookup
  std::string_view literal;
  std::optional<PendingLookup> lookup;

  std::span<char> Storage() const { return {storage, storage != nullptr ? length : 0}; }
};

// Runs the operand's inline block, if it has one, and moves the cursor past all of the operand.
RuntimeError Decode_Operand(CodeCursor& code, Allow allow, Operand& out);

struct PlainVariable {
  const ItemDesc* desc = nullptr;
  char* bytes = nullptr;

  explicit operator bool() const { return desc != nullptr; }
  std::span<char> Storage() const { return {bytes, desc->length}; }
};

// The short way to the commonest operand, a single variable. For any other, the cursor stays.
PlainVariable Take_Plain_Variable(CodeCursor& code);

// A binary integer that is a literal or a plain variable, read without copying its descriptor.
// For any other operand, the cursor stays.
struct IntegerOperand {
  std::string_view bytes;
  ValueType type = ValueType::None;

  explicit operator bool() const { return type != ValueType::None; }
};
IntegerOperand Take_Integer_Operand(CodeCursor& code);

// The same for a single field of a record that is there: a bare reference, with no subscript,
// qualifier or lookup. For any other operand, or when its record is not there, the cursor stays.
PlainVariable Take_Plain_Field(CodeCursor& code);

// A literal, a plain variable or a single field, as it stands and not copied, when no inline block
// follows it. For any other operand the cursor stays, and the full decoding gives the answer.
bool Borrow_Plain_Operand(CodeCursor& code, ValueView& out);

// Before the program's tables are freed.
void Forget_Resolved_Variables();

// A copy of the operand's value.
RuntimeError Get_Operand_Value(CodeCursor& code, Allow allow, Value& out);
// The same without allocating: the copy lives in a buffer of `scope`.
RuntimeError Get_Operand_Value(CodeCursor& code, Allow allow, ScratchScope& scope, ValueView& out);
// The same, but a literal or a plain variable is not even copied, unless an inline block follows.
RuntimeError Borrow_Operand_Value(CodeCursor& code, Allow allow, ScratchScope& scope,
                                  ValueView& out);
// The value of an operand that is decoded already; `out` has its length.
RuntimeError Fetch_Operand(const Operand& operand, std::span<char> out);

// The value converted to `to`, into `out`.
RuntimeError Get_Operand_As(const ItemDesc& to, CodeCursor& code, std::span<char> out);

// Shapes a value as the target holds it, into `out`, which has the target's length. A record's
// header is left as `out` has it.
RuntimeError Shape_For_Operand(const Operand& target, const ValueView& value, std::span<char> out);

enum class StoreTrace { Off, On };

// Stores by the value's kind. A single value fills every element of an array. After
// RuntimeError::NumberTruncated the cut value is stored; after any other error nothing is.
RuntimeError Assign_Operand(CodeCursor& code, const ValueView& value,
                            StoreTrace trace = StoreTrace::Off);
RuntimeError Assign_Operand(const Operand& target, const ValueView& value,
                            StoreTrace trace = StoreTrace::Off);

// These raise their error and answer its action.
ErrorAction Store_Operand_Short(CodeCursor& code, int16_t value);
ErrorAction Store_Operand_Word(CodeCursor& code, uint16_t value);
ErrorAction Store_Operand_Long(CodeCursor& code, uint32_t value);

// --- Looking at an operand without evaluating it. All of these follow parameters.

// The declared item, or a literal's own descriptor. Subscripts and qualifiers are not read.
Evaluated<ItemDesc> Resolve_Operand_Item(CodeCursor code);

// Null for a literal or an unknown item. Find_Item_At passes the descriptor byte and the reference.
const ItemDesc* Find_Item(CodeCursor code);
const ItemDesc* Find_Item_At(CodeCursor& code);

// None for a literal.
std::optional<OperandRef> Resolve_Reference(CodeCursor code);

// Reads a bare reference. A parameter that stands for a literal is answered as it is.
OperandRef Read_Reference(CodeCursor& code);
inline OperandRef Read_Reference_Raw(CodeCursor& code) { return OperandRef::Read(code); }

// The storage of a declared item, all elements included, and the area that holds it.
struct ItemPlace {
  const ItemDesc* desc = nullptr;
  std::span<char> area;

  std::span<char> Storage() const {
    return area.subspan(desc->offset, Item_Storage_Length_If_Array(*desc));
  }
};
Evaluated<ItemPlace> Resolve_Target(CodeCursor& code);

// The offset, in its area, of the item that Decode_Operand resolved last.
uint32_t Last_Operand_Offset();

}  // namespace kiv
