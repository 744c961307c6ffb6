// What the functions that walk and fill the records of a view share. Interpreter thread only.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/record_types.h"
#include "qz/interpreter/statement.h"

namespace kiv {

class FileMem;

// Reads a descriptor byte and the reference to a view.
OperandRef Read_View_Reference(Statement& call);

// The field's descriptor at the place of the element that the operand names.
ItemDesc Placed_Field(const Operand& field);

// Reads a field that is written through the same record buffer as others, and so must be the
// view's.
ItemDesc Read_Field_Of(Statement& call, OperandRef view);

// Null unless it is an open memory file.
std::shared_ptr<FileMem> Memory_Table(FileNumber file);

// The view's record buffer; empty when there is none.
std::span<char> Record_Buffer(OperandRef view);
std::string Copy_Of_Record(OperandRef view);

std::optional<RecordPosition> Position_Of(OperandRef view);

// Both are empty for a field that does not lie inside the record.
std::string_view Field_Bytes(std::string_view record, const ItemDesc& field);
std::span<char> Field_Storage(std::span<char> record, const ItemDesc& field);

// A binary or implied-point field by its type, and any other by the number that its text begins
// with; 0 when there is none.
double Get_Number_Field(std::string_view record, const ItemDesc& field);

// Puts the view back on its record, with what the program had typed into it, when it goes.
class ViewBookmark {
 public:
  explicit ViewBookmark(OperandRef view);
  ViewBookmark(const ViewBookmark&) = delete;
  ViewBookmark& operator=(const ViewBookmark&) = delete;
  ~ViewBookmark();

  const std::optional<RecordPosition>& Position() const { return position_; }
  const std::string& Record() const { return record_; }

 private:
  OperandRef view_;
  std::optional<RecordPosition> position_;
  std::string record_;
};

}  // namespace kiv
