// Walking a field's lists of permitted options and ranges. Evaluating them can run program code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/value.h"

namespace kiv {

// An entry of an options list whose options are the records of a view. Its expressions are
// evaluated once for each record.
struct FileOptions {
  FileNumber file;
  ViewNumber view;
  uint8_t flags;
  CodeCursor value;
  std::optional<CodeCursor> description;
  std::optional<CodeCursor> storedValue;  // what choosing the option stores, when that differs
};

// Reads such an entry from after its kind and length, and passes the blocks that belong to it.
FileOptions Decode_Field_Check(CodeCursor& list);

enum class OptionPart { Value, Description };

// Answers whether the walk goes on.
using OptionVisitor = std::function<bool(OptionPart part, const ValueView& value)>;

// Visits the options and descriptions in order. Views are left as they were found; one that cannot
// be opened ends the list. Answers the error of an expression, or of a read that failed before the
// end of a file of options, unraised.
RuntimeError For_Each_Option(CodeRef list, const OptionVisitor& visit);

struct PermittedRange {
  Value low;
  Value high;
  std::optional<std::string> description;
};

Evaluated<std::vector<PermittedRange>> Evaluate_Ranges(CodeRef list);

}  // namespace kiv
