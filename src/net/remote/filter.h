// Selection filters: compiled by the requester into a postfix program, and run by the server on
// each record. docs/remote-files.md has the form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/remote/remote_message.h"
#include "qz/base/runtime_error.h"
#include "qz/interpreter/code_cursor.h"
#include "qz/values/item_desc.h"

namespace kiv {

// Passes the tree of conditions at the cursor whatever its errors, and answers the first. A value
// that holds a double quote is one (3023), as the form has no way to write it.
RuntimeError Compile_Filter(CodeCursor& code, std::string& program);

class RecordFilter {
 public:
  // A malformed program lets no record pass. A condition on a field that the file does not have
  // in that place is false, and the first of the process raises 511.
  RecordFilter(FileNumber file, std::string_view program);

  // Filter_Evaluate, without parsing the program again for each record.
  bool Passes(std::string_view record) const;

 private:
  enum class Truth : uint8_t { False, True, Neutral };

  struct Instruction {
    char letter = 0;
    // Conditions only. One without a field has the same truth for every record.
    const ItemDesc* field = nullptr;
    Truth constant = Truth::False;
    Comparison comparison{};
    std::string value{};  // a pattern, or a number as the field stores it
  };

  bool Parse(FileNumber file, std::string_view program);
  static Instruction ParseCondition(FileNumber file, ByteReader& program);
  static Truth Test(const Instruction& condition, std::string_view record);
  static Truth Combine(char letter, Truth a, Truth b);

  std::vector<Instruction> instructions_;
  bool wellFormed_;
};

}  // namespace kiv
