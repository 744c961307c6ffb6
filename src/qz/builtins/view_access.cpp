/*
 * Gives the built-in functions access to a view's record through its file and view numbers.
 * Operands are turned into references and placed descriptors, and these select bytes of the record
 * buffer. Failures of the file layer come back as empty spans, empty optionals or null, so callers
 * test for emptiness and not for an error code. The spans point into the view's own buffer, while
 * Copy_Of_Record and the bookmark hold bytes of their own.
 */
#include "qz/builtins/view_access.h"

#include "db/file_layer.h"
#include "db/memory/memory_storage.h"
#include "qz/values/conversion.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

// The sum is made in 64 bits, so a large offset plus a length cannot wrap round and seem to fit.
bool Lies_In(const ItemDesc& field, size_t recordLength) {
  return uint64_t{field.offset} + field.length <= recordLength;
}

}  // namespace

OperandRef Read_View_Reference(Statement& call) {
  // The descriptor byte has to be consumed to reach the reference; its value is not used.
  call.CodeByte();
  return call.CodeReference();
}

ItemDesc Placed_Field(const Operand& field) {
  ItemDesc desc = field.desc;
  // The operand's own offset replaces the declared one, as the two differ for an element of an
  // array.
  desc.offset = field.offset;
  return desc;
}

ItemDesc Read_Field_Of(Statement& call, OperandRef view) {
  const Operand field = call.Field();
  // Both file and view must match: another view of the same file is refused as well.
  if (field.reference.file != view.file || field.reference.space != view.space) {
    Require(RuntimeError::GeneralFailure);
  }
  return Placed_Field(field);
}

std::shared_ptr<FileMem> Memory_Table(FileNumber file) {
  RecordFile* found = Get_File(file);
  return found != nullptr ? Memory_Table_Of(*found) : nullptr;
}

std::span<char> Record_Buffer(OperandRef view) {
  std::span<char> record;
  return Failed(Get_View_Record(view.file, view.space, record)) ? std::span<char>() : record;
}

std::string Copy_Of_Record(OperandRef view) {
  const std::span<char> record = Record_Buffer(view);
  return {record.begin(), record.end()};
}

std::optional<RecordPosition> Position_Of(OperandRef view) {
  RecordPosition position;
  if (Failed(Get_Position(view.file, view.space, position))) return std::nullopt;
  return position;
}

std::string_view Field_Bytes(std::string_view record, const ItemDesc& field) {
  return Lies_In(field, record.size()) ? record.substr(field.offset, field.length) : "";
}

std::span<char> Field_Storage(std::span<char> record, const ItemDesc& field) {
  return Lies_In(field, record.size()) ? record.subspan(field.offset, field.length)
                                       : std::span<char>();
}

double Get_Number_Field(std::string_view record, const ItemDesc& field) {
  const std::string_view bytes = Field_Bytes(record, field);
  if (bytes.empty()) return 0;
  if (Is_Binary_Integer(field.type)) return static_cast<double>(Load_Integer(bytes, field.type));
  if (Is_Floating_Type(field.type)) return Load_Floating(bytes, field.type);
  // What is neither a binary integer nor floating goes through its text form, so the field's type
  // and descriptor decide how the bytes are read.
  return Text_To_Double(Normalize_Number_Text(Value_To_Text(bytes, field)));
}

ViewBookmark::ViewBookmark(OperandRef view)
    : view_(view), position_(Position_Of(view)), record_(Copy_Of_Record(view)) {}

ViewBookmark::~ViewBookmark() {
  // The order matters: the view is moved first and the saved bytes are laid over the buffer
  // afterwards, so what the program had typed is what stays. Without a position only the bytes are
  // put back. The copy stops at the shorter of the two lengths, so an empty buffer receives
  // nothing.
  if (position_) Read_At_Position(view_.file, view_.space, *position_);
  const std::span<char> buffer = Record_Buffer(view_);
  record_.copy(buffer.data(), buffer.size());
}

}  // namespace kiv
