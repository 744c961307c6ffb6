/*
 * Decodes the operands of the interpreted code and reads, converts and stores their values. The
 * full path runs from Decode_Operand through a recursive decoder, which follows parameters,
 * subscripts and qualifiers and notes a lookup for later, to Locate_Storage, and then to a fetch
 * or an assignment. Beside it, shortcuts handle a bare reference directly; when they do not apply,
 * the cursor is back at its start and the full path does the work and reports the errors. A shared
 * decoder state keeps the nesting depth, the last offset and the plain variables already found.
 */
#include "qz/interpreter/operands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "db/file_table.h"
#include "qz/base/trace_log.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/frames.h"
#include "qz/interpreter/lookup.h"
#include "qz/interpreter/run.h"
#include "qz/program/program.h"
#include "qz/values/conversion.h"
#include "qz/values/fitting.h"
#include "qz/values/record_text.h"

namespace kiv {
namespace {

constexpr const char* kScratchOwner = "fmfld";

// Subscripts, qualifiers and parameters nest on the machine's stack. This is enough for a parameter
// that is handed down to the greatest call depth.
constexpr int kMaxOperandNesting = 400;

// Shared by the functions here without a lock, so decoding belongs to one thread.
constinit struct {
  uint32_t lastOffset = 0;
  int nesting = 0;
  std::vector<PlainVariable> plainGlobals{};  // by item number, as they are first met
  // The same for the temporaries, one list for each of their buffers.
  std::array<std::vector<PlainVariable>, 2> plainTemporaries{};
} decoder;

// Counts a decoding for as long as the object lives, so that an early return lowers the count as
// well. Copying is ruled out because a second destructor would lower it twice. Level 400 still
// passes and 401 is refused.
class NestingLevel {
 public:
  NestingLevel() { ++decoder.nesting; }
  ~NestingLevel() { --decoder.nesting; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

  bool TooDeep() const { return decoder.nesting > kMaxOperandNesting; }
};

bool Is_Reference(uint8_t descriptor) { return (descriptor & kOperandReference) != 0; }

// Parameters exist only inside a procedure, so only the outermost activation has no caller.
Activation& Caller_Of(Activation& activation) {
  return activation.caller != nullptr ? *activation.caller : activation;
}

// For variables, not fields: locals are found through the current activation, other spaces through
// the global tables.
ItemPlace Find_Variable(OperandRef reference) {
  if (reference.space >= kLocalSpace) return Local_Var_Desc(reference);
  ItemPlace place;
  place.desc = Global_Var_Desc(reference.space, reference.item, place.area);
  return place;
}

const ItemDesc* Find_Declared_Item(OperandRef reference) {
  if (!reference.IsField()) return Find_Variable(reference).desc;
  // Item 0 of a view stands for its whole record, which has a description of its own.
  if (reference.item != 0) return Get_Field_Desc(reference.file, reference.space, reference.item);
  const RecordView* view = Get_View(reference.file, reference.space);
  return view != nullptr ? &view->def.wholeRecord : nullptr;
}

// The cursor is after the descriptor byte, which is the literal's type.
RuntimeError Decode_Literal(CodeCursor& code, ValueType type, ValueView& out) {
  if (!Is_Valid_Type(type))
    return code.Ok() ? RuntimeError::InvalidValueType : RuntimeError::InvalidStatement;
  // Filled in place: copying a descriptor that was just put together stalls the processor.
  ItemDesc& desc = out.desc = {};
  desc.type = type;
  if (type == ValueType::NumericText) {
    desc.digits = code.U8();
    desc.decimals = code.U8();
    desc.typeFlags = kTypeSignPosition;
    // The length follows from the two bytes just read, by way of a decimal description, and is not
    // stored itself. One further byte follows the characters and has to be passed, or the next
    // operand would be read from the wrong place.
    out.bytes = code.Bytes(Make_Decimal_Desc(desc.digits, desc.decimals, false).length);
    code.Skip(1);
  } else if (type == ValueType::Text || Is_Date_Or_Time(type)) {
    out.bytes = code.ZeroTerminated();
  } else {
    out.bytes = code.Bytes(Type_Size(type));
  }
  desc.length = static_cast<uint32_t>(out.bytes.size());
  out.kind = OperandKind::Item;
  out.headerLength = 0;
  // One check here covers the reads above, so a literal cut off by the end of the code is refused.
  return code.Ok() ? RuntimeError::None : RuntimeError::InvalidStatement;
}

// An empty result stands both for an unknown item and for an array, which needs subscripts before
// it names one value.
PlainVariable Unless_Array(const ItemDesc* desc, char* area) {
  if (desc == nullptr || desc->IsArray()) return {};
  return {desc, area + desc->offset};
}

// The areas stay where they are until the program's tables go. The temporaries have two buffers,
// so each has a list of its own.
std::vector<PlainVariable>* Known_Plain_Variables(uint16_t space) {
  if (space == kGlobalSpace) return &decoder.plainGlobals;
  if (space == kTemporarySpace) return &decoder.plainTemporaries[Current_Global_Area1()];
  return nullptr;
}

[[gnu::noinline]] PlainVariable Resolve_Plain_Variable(uint16_t space, uint16_t item) {
  // Locals are looked up afresh, since their place depends on the activation that is current.
  if (space >= kLocalSpace) {
    const ItemPlace local = Local_Var_Desc({0, space, item});
    return Unless_Array(local.desc, local.area.data());
  }
  std::span<char> area;
  const ItemDesc* global = Global_Var_Desc(space, item, area);
  const PlainVariable variable = Unless_Array(global, area.data());
  std::vector<PlainVariable>* known = Known_Plain_Variables(space);
  if (variable && known != nullptr) {
    // The list is indexed by item number: after item 7 it has at least 8 entries, and those not
    // met yet are empty, which Find_Plain_Variable treats as unknown.
    if (item >= known->size()) known->resize(item + 1);
    (*known)[item] = variable;
  }
  return variable;
}

PlainVariable Find_Plain_Variable(uint16_t space, uint16_t item) {
  const std::vector<PlainVariable>* known = Known_Plain_Variables(space);
  if (known != nullptr && item < known->size() && (*known)[item]) return (*known)[item];
  return Resolve_Plain_Variable(space, item);
}

RuntimeError Decode(CodeCursor& code, Allow allow, Operand& out, std::span<char>& area);

RuntimeError Decode_Parameter(uint16_t number, Allow allow, Operand& out, std::span<char>& area) {
  // The caller's operand is fetched while the procedure is still current. Its own references count
  // in the caller, so the scope switches before it is decoded; a parameter handed on through
  // several calls climbs one activation at each level.
  CodeCursor actual = Param_Operand(Current_Activation(), number);
  const ActivationScope caller(Caller_Of(Current_Activation()));
  return Decode(actual, allow, out, area);
}

RuntimeError Decode_Whole_Record(OperandRef reference, Allow allow, Operand& out) {
  if (!Allows(allow, Allow::Records)) return RuntimeError::RecordOrOperationNotAllowed;
  const RecordView* view = Get_View(reference.file, reference.space);
  if (view == nullptr) return RuntimeError::UnknownView;
  out.desc = view->def.wholeRecord;
  out.kind = OperandKind::Record;
  // The header length travels with the operand so that an assignment can leave the target's header
  // alone.
  out.headerLength = view->def.headerLength;
  out.offset = 0;
  out.length = view->def.recordLength;
  return RuntimeError::None;
}

RuntimeError Decode_Declared_Item(OperandRef reference, Allow allow, Operand& out,
                                  std::span<char>& area) {
  out.reference = reference;
  if (reference.IsField() && reference.item == 0) return Decode_Whole_Record(reference, allow, out);
  // A field leaves the area empty here. Locate_Storage gets the record buffer later, and not at
  // all when a lookup will choose the record.
  const ItemPlace place =
      reference.IsField() ? ItemPlace{Find_Declared_Item(reference), {}} : Find_Variable(reference);
  if (place.desc == nullptr) return RuntimeError::UnknownItem;
  area = place.area;
  out.desc = *place.desc;
  out.kind = out.desc.IsArray() ? OperandKind::Array : OperandKind::Item;
  out.offset = out.desc.offset;
  // For an array this is the storage of its elements together, while desc.length stays that of
  // one.
  out.length = Item_Storage_Length_If_Array(out.desc);
  return RuntimeError::None;
}

// Narrows the operand to one element. All its subscripts are read, even after a bad one.
RuntimeError Apply_Subscripts(CodeCursor& code, Operand& array) {
  static constexpr ItemDesc kSubscript = Make_Item_Desc(ValueType::Int16);
  const ItemDesc& desc = array.desc;
  bool inBounds = true;
  // The last subscript runs fastest. With bounds 1 to 3 and 1 to 4, subscripts 2 and 3 give 1,
  // then 1 * 4 + 2 = 6; at 10 bytes an element the offset grows by 60.
  int64_t element = 0;
  for (int dimension = 0; dimension < desc.DimensionCount(); ++dimension) {
    std::array<char, sizeof(int16_t)> bytes{};
    if (const RuntimeError error = Get_Operand_As(kSubscript, code, bytes); Failed(error))
      return error;
    const int subscript = Load<int16_t>(bytes.data());
    const int lower = desc.lowerBounds[dimension];
    const int upper = desc.upperBounds[dimension];
    inBounds = inBounds && subscript >= lower && subscript <= upper;
    element = element * (upper - lower + 1) + (subscript - lower);
  }
  // Also refuses an element whose byte offset would not fit in 32 bits. The lower limit of 1 keeps
  // a length of 0 from dividing by zero.
  if (!inBounds || element > UINT32_MAX / std::max(desc.length, uint32_t{1})) {
    return RuntimeError::SubscriptOutOfBounds;
  }
  array.offset += static_cast<uint32_t>(element) * desc.length;
  array.length = desc.length;
  array.kind = OperandKind::Item;
  // The operand's copy of the description must stop saying array, or later steps would treat the
  // element as a whole one.
  array.desc.upperBounds[0] = 0;
  array.desc.typeFlags &= ~kTypeDimensioned;
  return RuntimeError::None;
}

// Narrows the operand to a sub-item, taken inside the element that its subscripts chose.
RuntimeError Apply_Qualifier(CodeCursor& code, Allow allow, Operand& outer) {
  Operand inner;
  std::span<char> area;
  if (const RuntimeError error = Decode(code, allow, inner, area); Failed(error)) return error;
  const ItemDesc* declared = Find_Declared_Item(outer.reference);
  // Sub-items are declared inside the first element, so they are checked against the storage of
  // the whole declared item and then moved. With an array at 100, elements of 20 bytes and the
  // second one chosen, outer.offset is 120; a sub-item declared at 105 lands at 120 + 5 = 125.
  const uint32_t start = outer.desc.offset;
  const uint32_t extent =
      declared != nullptr ? Item_Storage_Length_If_Array(*declared) : outer.length;
  if (inner.isLiteral || inner.reference.file != outer.reference.file ||
      inner.reference.space != outer.reference.space || inner.desc.offset < start ||
      inner.desc.offset - start > extent) {
    return RuntimeError::QualifierOutsideItem;
  }
  inner.offset = outer.offset + (inner.offset - start);
  // The qualifier's own lookup goes first; otherwise one that the outer operand brought along from
  // a parameter is kept.
  if (!inner.lookup) inner.lookup = outer.lookup;
  outer = inner;
  return RuntimeError::None;
}

RuntimeError Refuse_Array(const ItemDesc& array) {
  // Set_Error_Item_Name gets a bare pointer, so the name is kept in storage that outlives this
  // call.
  static std::string name;
  name = array.name;
  Set_Error_Item_Name(name.c_str());
  return RuntimeError::ArrayNotAllowed;
}

RuntimeError Decode_Reference(CodeCursor& code, uint8_t descriptor, Allow allow, Operand& out,
                              std::span<char>& area) {
  const bool subscripted = (descriptor & kOperandSubscripted) != 0;
  const bool qualified = (descriptor & kOperandQualified) != 0;
  const OperandRef reference = OperandRef::Read(code);
  if (!code.Ok()) return RuntimeError::InvalidStatement;

  // A subscripted parameter may name an array even where arrays are not allowed, since the
  // subscripts read next reduce it to one element.
  RuntimeError error =
      reference.IsParameter()
          ? Decode_Parameter(reference.item, subscripted ? allow | Allow::Arrays : allow, out, area)
          : Decode_Declared_Item(reference, allow, out, area);
  if (Failed(error)) return error;
  if (out.isLiteral && (subscripted || qualified)) return RuntimeError::LiteralParameterSubscripted;

  if (subscripted) {
    // Where nothing but a whole array will do, a subscript is itself the error.
    error = allow == Allow::Arrays ? RuntimeError::ArrayNotAllowed : Apply_Subscripts(code, out);
  } else if (out.kind == OperandKind::Array && !Allows(allow, Allow::Arrays)) {
    error = Refuse_Array(out.desc);
  }
  // Subscripts, qualifier and lookup stand in the code in this order, so the steps cannot be
  // exchanged.
  if (!Failed(error) && qualified) error = Apply_Qualifier(code, allow, out);
  if (!Failed(error) && (descriptor & kOperandLookup) != 0) {
    // The lookup is put off: the operand keeps the cursor as it stands after this first reference,
    // together with the activation in which the block's operands count. A variable has no record
    // to find, so its block is passed without effect.
    const bool readsOwnView = !OperandRef::Read(code).IsField();
    if (out.reference.IsField())
      out.lookup = PendingLookup{code, &Current_Activation(), readsOwnView};
    Skip_Lookup(code);
    if (!code.Ok()) error = RuntimeError::InvalidStatement;
  }
  return error;
}

// Leaves the storage unset; `area` is that of a variable.
RuntimeError Decode(CodeCursor& code, Allow allow, Operand& out, std::span<char>& area) {
  const NestingLevel level;
  if (level.TooDeep()) return RuntimeError::CallsTooDeep;
  const uint8_t descriptor = code.U8();
  if (Is_Reference(descriptor)) return Decode_Reference(code, descriptor, allow, out, area);

  ValueView literal;
  if (const RuntimeError error = Decode_Literal(code, ValueType{descriptor}, literal);
      Failed(error))
    return error;
  out.desc = literal.desc;
  out.isLiteral = true;
  out.literal = literal.bytes;
  out.length = literal.desc.length;
  // The literal is read in full before it is refused, so the cursor stands after it.
  return Allows(allow, Allow::Literals) ? RuntimeError::None : RuntimeError::OperandNotAllowed;
}

RuntimeError Locate_Storage(Operand& operand, std::span<char> area) {
  decoder.lastOffset = operand.offset;
  // A lookup has yet to find its record, so no storage is set and the value goes through
  // Fetch_Through_Lookup or Store_Through_Lookup.
  if (operand.lookup) return RuntimeError::None;
  if (const OperandRef field = operand.reference; field.IsField()) {
    if (const RuntimeError error = Get_View_Record(field.file, field.space, area); Failed(error))
      return error;
  }
  // Added in 64 bits because the sum of two 32-bit values can wrap. The test also catches a buffer
  // that is shorter than the declared layout.
  if (uint64_t{operand.offset} + operand.length > area.size())
    return RuntimeError::SubscriptOutOfBounds;
  operand.storage = area.data() + operand.offset;
  return RuntimeError::None;
}

// What a reference finally names, once its parameters are followed.
struct FinalOperand {
  OperandRef reference;
  std::optional<CodeCursor> literal;
  Activation* activation;
};

// Climbs one activation for each parameter. If C got its parameter from B's parameter, which A
// filled with a local, the answer is that local with A as its activation. For a literal, the
// cursor stands on its type byte and the reference is that of the last parameter followed.
FinalOperand Follow_Parameters(OperandRef reference) {
  Activation* activation = &Current_Activation();
  while (reference.IsParameter()) {
    CodeCursor actual = Param_Operand(*activation, reference.item);
    activation = &Caller_Of(*activation);
    if (!Is_Reference(actual.Peek())) return {reference, actual, activation};
    actual.Skip(1);
    reference = OperandRef::Read(actual);
  }
  return {reference, std::nullopt, activation};
}

// Passes the descriptor byte and the reference.
FinalOperand Follow_Operand(CodeCursor& code) {
  // For a literal the caller's cursor stays, and a copy of it goes into the result.
  if (!Is_Reference(code.Peek())) return {{}, code, &Current_Activation()};
  code.Skip(1);
  return Follow_Parameters(OperandRef::Read(code));
}

const ItemDesc* Declared_Item_Of(const FinalOperand& operand) {
  if (operand.literal) return nullptr;
  // A local's number has its meaning in the activation it came from, which need not be the current
  // one.
  const ActivationScope scope(*operand.activation);
  return Find_Declared_Item(operand.reference);
}

// NumberTruncated acts as a warning: the value is stored and the code is still handed back.
bool Leaves_Value(RuntimeError error) {
  return !Failed(error) || error == RuntimeError::NumberTruncated;
}

void Repeat_First_Element(std::span<char> array, size_t length) {
  // Testing the length ends the loop at once for empty elements, with which the offset would not
  // advance. A rest shorter than an element is left alone.
  for (size_t offset = length; length > 0 && offset + length <= array.size(); offset += length) {
    std::memcpy(array.data() + offset, array.data(), length);
  }
}

// Wraps a machine integer as a value of the given type, so that Assign_Operand converts it to what
// the target holds. A failure is raised here and the answer to it is passed on; a success answers
// Ignore.
template <typename T>
ErrorAction Store_Integer_Operand(CodeCursor& code, T number, ValueType type) {
  const std::string_view bytes(reinterpret_cast<const char*>(&number), sizeof number);
  const RuntimeError error = Assign_Operand(code, {bytes, Make_Item_Desc(type)});
  return Failed(error) ? Raise_Runtime_Error(error) : ErrorAction::Ignore;
}

PlainVariable Take_Plain_Place(CodeCursor& code) {
  const PlainVariable variable = Take_Plain_Variable(code);
  return variable ? variable : Take_Plain_Field(code);
}

// A single value into a numeric text that is a plain variable or a single field, as
// Assign_Operand shapes it for a single item, without decoding the whole target. For any other
// target the cursor stays.
std::optional<RuntimeError> Assign_Amount_In_Place(CodeCursor& code, const ValueView& value) {
  constexpr size_t kRoom = 64;
  const size_t start = code.Position();
  const PlainVariable place = Take_Plain_Place(code);
  if (!place || place.desc->type != ValueType::NumericText || place.desc->length > kRoom) {
    code.Seek(start);
    return std::nullopt;
  }
  std::array<char, kRoom> room{};
  const std::span<char> shaped = std::span(room).first(place.desc->length);
  // Converted into a separate buffer, so a failed conversion leaves the target as it was, and a
  // value that lies in the target itself is not overwritten while it is read. A text longer than
  // 64 bytes takes the full path.
  const RuntimeError error = Convert_Value(shaped, value.bytes, *place.desc, value.desc);
  if (Leaves_Value(error)) std::memcpy(place.bytes, shaped.data(), shaped.size());
  return error;
}

}  // namespace

RuntimeError Decode_Operand(CodeCursor& code, Allow allow, Operand& out) {
  // Inline code ahead of the operand runs before anything is decoded, and its error ends the
  // decoding.
  if (code.Peek() == kInlineBlock) {
    if (const RuntimeError error = Run_Inline_Code(code); Failed(error)) return error;
  }
  // The caller may pass an operand used before; a lookup left in it would otherwise still be
  // followed.
  out = {};
  std::span<char> area;
  if (const RuntimeError error = Decode(code, allow, out, area); Failed(error)) return error;
  return out.isLiteral ? RuntimeError::None : Locate_Storage(out, area);
}

RuntimeError Fetch_Operand(const Operand& operand, std::span<char> out) {
  if (operand.lookup) return Fetch_Through_Lookup(operand, out);
  Copy_Fitted(
      out, operand.isLiteral ? operand.literal : std::string_view(operand.storage, operand.length));
  return RuntimeError::None;
}

RuntimeError Get_Operand_Value(CodeCursor& code, Allow allow, Value& out) {
  Operand operand;
  if (const RuntimeError error = Decode_Operand(code, allow, operand); Failed(error)) return error;
  // The bytes get their size first, because Fetch_Operand fills a span and cannot make it grow.
  out = {std::string(operand.length, '\0'), operand.desc, operand.kind, operand.headerLength};
  return Fetch_Operand(operand, out.bytes);
}

RuntimeError Get_Operand_Value(CodeCursor& code, Allow allow, ScratchScope& scope, ValueView& out) {
  Operand operand;
  if (const RuntimeError error = Decode_Operand(code, allow, operand); Failed(error)) return error;
  // The value lies in scratch memory taken for the scope, so the view must not be used after the
  // scope ends.
  const std::span<char> copy = Take_Scratch(scope, operand.length).first(operand.length);
  out = {{copy.data(), copy.size()}, operand.desc, operand.kind, operand.headerLength};
  return Fetch_Operand(operand, copy);
}

RuntimeError Borrow_Operand_Value(CodeCursor& code, Allow allow, ScratchScope& scope,
                                  ValueView& out) {
  // A plain variable is only ever a bare reference.
  const uint8_t descriptor = code.Peek();
  if (descriptor != kOperandReference) {
    // A literal is viewed where it stands in the code, so the view depends on the code's bytes
    // staying there.
    if (Is_Valid_Type(ValueType{descriptor}) && Allows(allow, Allow::Literals)) {
      code.Skip(1);
      return Decode_Literal(code, ValueType{descriptor}, out);
    }
  } else if (const size_t start = code.Position();
             const PlainVariable variable = Take_Plain_Variable(code)) {
    // Inline code right after this operand could assign to the variable while its bytes are still
    // borrowed. In that case the cursor goes back and Get_Operand_Value takes a copy.
    if (code.Peek() != kInlineBlock) {
      out.bytes = {variable.bytes, variable.desc->length};
      out.desc = *variable.desc;
      out.kind = OperandKind::Item;
      out.headerLength = 0;
      return RuntimeError::None;
    }
    code.Seek(start);
  }
  return Get_Operand_Value(code, allow, scope, out);
}

RuntimeError Get_Operand_As(const ItemDesc& to, CodeCursor& code, std::span<char> out) {
  // A plain variable converts straight from its storage, without scratch memory.
  if (const PlainVariable variable = Take_Plain_Variable(code)) {
    return Convert_Value(out, {variable.bytes, variable.desc->length}, to, *variable.desc);
  }
  ScratchScope scope(kScratchOwner);
  ValueView value;
  if (const RuntimeError error = Borrow_Operand_Value(code, Allow::Literals, scope, value);
      Failed(error))
    return error;
  return Convert_Value(out, value.bytes, to, value.desc);
}

PlainVariable Take_Plain_Variable(CodeCursor& code) {
  constexpr size_t kSize = 1 + OperandRef::kSize;
  // The descriptor must equal the bare reference flag; a subscript, qualifier or lookup bit makes
  // it differ. The bytes are read beside the cursor, which moves once a variable has been found.
  if (code.Remaining() < kSize || code.Peek() != kOperandReference) return {};
  ByteReader reference({code.All().data() + code.Position() + 1, OperandRef::kSize});
  const FileNumber file = reference.U16();
  const uint16_t space = reference.U16();
  // A nonzero file belongs to a field, and a parameter has to be followed into the caller first.
  if (file != 0 || space == kParameterSpace) return {};
  const PlainVariable variable = Find_Plain_Variable(space, reference.U16());
  if (!variable) return {};
  code.Skip(kSize);
  decoder.lastOffset = variable.desc->offset;
  return variable;
}

IntegerOperand Take_Integer_Operand(CodeCursor& code) {
  const uint8_t descriptor = code.Peek();
  if (descriptor == kOperandReference) {
    const size_t start = code.Position();
    const PlainVariable variable = Take_Plain_Variable(code);
    // The bytes are borrowed, so inline code after the operand rules this out too.
    if (variable && Is_Binary_Integer(variable.desc->type) && code.Peek() != kInlineBlock)
      return {{variable.bytes, variable.desc->length}, variable.desc->type};
    code.Seek(start);
    return {};
  }
  const ValueType type{descriptor};
  // The descriptor byte is still part of what remains, so an Int16 needs 3 bytes and is refused at
  // 2.
  if (!Is_Valid_Type(type) || !Is_Binary_Integer(type) || code.Remaining() <= Type_Size(type))
    return {};
  code.Skip(1);
  return {code.Bytes(Type_Size(type)), type};
}

PlainVariable Take_Plain_Field(CodeCursor& code) {
  constexpr size_t kSize = 1 + OperandRef::kSize;
  if (code.Remaining() < kSize || code.Peek() != kOperandReference) return {};
  ByteReader bytes({code.All().data() + code.Position() + 1, OperandRef::kSize});
  const OperandRef reference = OperandRef::Read(bytes);
  if (!reference.IsField() || reference.item == 0) return {};
  // What the full decoding finds with Get_Field_Desc and Get_View_Record, in one lookup.
  const ViewTarget target = Resolve_View(reference.file, reference.space);
  // An unusable view gives an empty answer with the cursor unmoved, so that the full decoding can
  // meet the same trouble and report it.
  if (target.file == nullptr || !target.file->IsOpen() || target.view == nullptr) return {};
  const ItemDesc* desc = target.view->def.Field(reference.item);
  const std::span<char> record = target.view->record;
  if (desc == nullptr || desc->IsArray() || uint64_t{desc->offset} + desc->length > record.size()) {
    return {};
  }
  code.Skip(kSize);
  decoder.lastOffset = desc->offset;
  return {desc, record.data() + desc->offset};
}

// Tries a variable, then a field, then a literal, and copies no value bytes. On false the cursor
// is back at the start, but the view may have been written to and must not be used.
bool Borrow_Plain_Operand(CodeCursor& code, ValueView& out) {
  const size_t start = code.Position();
  const uint8_t descriptor = code.Peek();
  bool taken = false;
  if (descriptor == kOperandReference) {
    PlainVariable place = Take_Plain_Variable(code);
    if (!place) place = Take_Plain_Field(code);
    if (place) {
      out.bytes = {place.bytes, place.desc->length};
      out.desc = *place.desc;
      out.kind = OperandKind::Item;
      out.headerLength = 0;
      taken = true;
    }
  } else if (Is_Valid_Type(ValueType{descriptor})) {
    code.Skip(1);
    taken = !Failed(Decode_Literal(code, ValueType{descriptor}, out));
  }
  if (taken && code.Peek() != kInlineBlock) return true;
  code.Seek(start);
  return false;
}

RuntimeError Shape_For_Operand(const Operand& target, const ValueView& value, std::span<char> out) {
  if (target.kind == OperandKind::Record) {
    Copy_Record_Data(out, target.headerLength, value.bytes, value.headerLength);
    return RuntimeError::None;
  }
  // An array or a record is moved as bytes, without converting its elements.
  if (value.kind != OperandKind::Item) {
    Copy_Fitted(out, value.bytes);
    return RuntimeError::None;
  }
  if (target.desc.length > out.size()) return RuntimeError::ItemTooLong;
  std::ranges::fill(out.subspan(target.desc.length), '\0');
  const RuntimeError error =
      Convert_Value(out.first(target.desc.length), value.bytes, target.desc, value.desc);
  // One value assigned to an array fills it. For three Int16 elements there are 6 bytes; the
  // converted value takes the first 2 and is copied to offsets 2 and 4. For a single item there is
  // nothing to repeat.
  if (Leaves_Value(error)) Repeat_First_Element(out, target.desc.length);
  return error;
}

RuntimeError Assign_Operand(const Operand& target, const ValueView& value, StoreTrace trace) {
  if (target.isLiteral) return RuntimeError::NoDataItem;
  ScratchScope scope(kScratchOwner);
  // Shaped in scratch memory first: a conversion that fails leaves the target untouched, and the
  // value may come from the target's own storage.
  const std::span<char> shaped = Take_Scratch2(scope, target.length).first(target.length);
  const RuntimeError warning = Shape_For_Operand(target, value, shaped);
  if (!Leaves_Value(warning)) return warning;

  // A record keeps its own header.
  const size_t kept = std::min<size_t>(target.headerLength, shaped.size());
  const std::string_view bytes(shaped.data() + kept, shaped.size() - kept);
  if (target.lookup) {
    if (const RuntimeError error = Store_Through_Lookup(target, bytes); Failed(error)) return error;
  } else {
    std::ranges::copy(bytes, target.storage + kept);
  }
  if (trace == StoreTrace::On && Log_Wants(LogDetailFlags::Details))
    Log_Append({LogItem::Raw(bytes)});
  // A truncated number has been stored by now, and the caller still learns of it.
  return warning;
}

RuntimeError Assign_Operand(CodeCursor& code, const ValueView& value, StoreTrace trace) {
  // Integers convert among themselves without fail, so they need no buffer in between.
  if (value.kind == OperandKind::Item && Is_Binary_Integer(value.desc.type) &&
      trace == StoreTrace::Off) {
    // Both shortcuts put the cursor back to the start of the target when they do not fit, so the
    // full decoding can read it from there.
    const size_t start = code.Position();
    const PlainVariable variable = Take_Plain_Variable(code);
    if (variable && Is_Binary_Integer(variable.desc->type)) {
      Store_Integer(variable.Storage(), Load_Integer(value.bytes, value.desc.type),
                    variable.desc->type);
      return RuntimeError::None;
    }
    code.Seek(start);
  }
  if (value.kind == OperandKind::Item && trace == StoreTrace::Off && !Log_Is_On()) {
    if (const std::optional<RuntimeError> stored = Assign_Amount_In_Place(code, value))
      return *stored;
  }
  Operand target;
  if (const RuntimeError error = Decode_Operand(code, Allow::Anything, target); Failed(error))
    return error;
  return Assign_Operand(target, value, trace);
}

ErrorAction Store_Operand_Short(CodeCursor& code, int16_t value) {
  return Store_Integer_Operand(code, value, ValueType::Int16);
}

ErrorAction Store_Operand_Word(CodeCursor& code, uint16_t value) {
  return Store_Integer_Operand(code, value, ValueType::UInt16);
}

ErrorAction Store_Operand_Long(CodeCursor& code, uint32_t value) {
  return Store_Integer_Operand(code, value, ValueType::UInt32);
}

// Works on a copy of the cursor, so the caller's stays. It follows parameters but reads no
// subscripts or lookup, so an array is described as a whole.
Evaluated<ItemDesc> Resolve_Operand_Item(CodeCursor code) {
  FinalOperand operand = Follow_Operand(code);
  if (operand.literal) {
    ValueView literal;
    const RuntimeError error =
        Decode_Literal(*operand.literal, operand.literal->Read<ValueType>(), literal);
    return {literal.desc, error};
  }
  const ItemDesc* item = Declared_Item_Of(operand);
  if (item == nullptr) return {{}, RuntimeError::UnknownItem};
  return {*item};
}

const ItemDesc* Find_Item(CodeCursor code) { return Find_Item_At(code); }
// Moves the caller's cursor past the descriptor and the reference, unlike Find_Item, which works
// on a copy. A literal gives null and leaves the cursor where it is.
const ItemDesc* Find_Item_At(CodeCursor& code) { return Declared_Item_Of(Follow_Operand(code)); }

std::optional<OperandRef> Resolve_Reference(CodeCursor code) {
  const FinalOperand operand = Follow_Operand(code);
  return operand.literal ? std::nullopt : std::optional(operand.reference);
}

OperandRef Read_Reference(CodeCursor& code) {
  const OperandRef reference = OperandRef::Read(code);
  if (!reference.IsParameter()) return reference;
  const FinalOperand operand = Follow_Parameters(reference);
  // A parameter filled with a literal has no item to name, so the parameter's own reference comes
  // back.
  return operand.literal ? reference : operand.reference;
}

// Gives the declared item with the area around it; the item's offset is not added yet. Subscripts,
// a qualifier or a lookup are not read, and the cursor is left before them. A literal ends as
// UnknownItem.
Evaluated<ItemPlace> Resolve_Target(CodeCursor& code) {
  const FinalOperand operand = Follow_Operand(code);
  ItemPlace place{Declared_Item_Of(operand), {}};
  if (place.desc == nullptr) return {{}, RuntimeError::UnknownItem};
  const OperandRef reference = operand.reference;
  if (reference.IsField()) {
    const RuntimeError error = Get_View_Record(reference.file, reference.space, place.area);
    return {Failed(error) ? ItemPlace() : place, error};
  }
  // Declared_Item_Of has left its scope by now, so the activation is set again to find the
  // variable's area.
  const ActivationScope scope(*operand.activation);
  return {Find_Variable(reference)};
}

// Has to run when the program's tables go; otherwise Find_Plain_Variable would answer with
// pointers into memory that is gone.
void Forget_Resolved_Variables() {
  decoder.plainGlobals.clear();
  for (std::vector<PlainVariable>& known : decoder.plainTemporaries) known.clear();
}

// The full path sets this after subscripts and qualifiers are decoded, so operands nested in them
// do not leave their own offset behind. For an element or a sub-item it is the final offset, not
// the declared one.
uint32_t Last_Operand_Offset() { return decoder.lastOffset; }

}  // namespace kiv
