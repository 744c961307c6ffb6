// Taking typed text into a field's data item. These can run program code, so the caller pins the
// object and checks its window afterwards. Interpreter thread only.
#pragma once

#include <cstddef>
#include <string_view>

#include "qz/interpreter/fields/field_item.h"

namespace kiv {

// Whether the text suits the item's type, is given when required, and fills the width when it must.
// Stores nothing; the error is for the caller to show.
RuntimeError Validate_Input(const ObjectDef& field, std::string_view text, size_t width);

struct StoreOptions {
  bool skipChecks = false;  // of options, ranges and step; the procedures still run
  bool checkOnly = false;   // nothing is stored
};

struct StoreOutcome {
  RuntimeError error = RuntimeError::None;  // for the caller to show
  bool refused = false;  // by a check or a procedure, which has told the user; the field is retried
  bool done = false;     // refused, and the field must show the data item's value again
  bool leave = false;    // accepted with PROSEGUIR_CON_VALOR, so that value may differ too

  bool Accepted() const { return !Failed(error) && !refused; }
};

// Converts and stores the text, then runs the checks and the item's procedures. The value is stored
// first so that they can read it, and stays when they refuse it unless they ask for the old one.
StoreOutcome Store_Input(const ObjectDef& field, std::string_view text, size_t width,
                         const StoreOptions& options = {});

// Whether the last Store_Input changed its data item.
bool Field_Value_Changed();

}  // namespace kiv
