// The column operands of a built-in function that writes rows into a file's view.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "qz/interpreter/statement.h"

namespace kiv {

// It points into the running statement, so it lives in the handler.
class ResultColumns {
 public:
  static constexpr size_t kMaxColumns = 5;

  // Reads one column, which must name a data item. The first is a field: it chooses the view.
  void Read(Statement& call);
  // Reads columns up to the end marker, or until the table is full.
  void ReadAll(Statement& call);

  size_t Count() const { return columns_.size(); }
  FileNumber File() const { return view_.file; }
  ViewNumber View() const { return view_.space; }

  // Converts the text and assigns it to the column. A column that was not given takes nothing.
  RuntimeError Set(size_t column, std::string_view text) const;

  // Sets the columns in order and appends the view's record.
  RuntimeError AppendRow(std::initializer_list<std::string_view> texts) const;

 private:
  std::vector<CodeCursor> columns_;
  OperandRef view_;
};

inline RuntimeError Set_Function_Arg_Text(const ResultColumns& columns, std::string_view text,
                                          size_t column) {
  return columns.Set(column, text);
}

}  // namespace kiv
