// A procedure of a code module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qz/program/code_ref.h"
#include "qz/program/numbers.h"
#include "qz/values/item_desc.h"

namespace kiv {

struct ProcedureDef {
  ObjectId id = 0;
  bool suspendsTrace = false;
  uint32_t parameterCount = 0;
  uint32_t localsSize = 0;       // every local lies inside it
  std::vector<ItemDesc> locals;  // local n is locals[n - 1]
  SharedBytes record;            // holds their names and pictures
  std::string name;
  CodeRef code;
};

}  // namespace kiv
