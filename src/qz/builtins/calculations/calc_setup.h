// What the attributes of a "conf" command say about a calculation (docs/order-books.md).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qz/builtins/calculations/calc_data.h"
#include "qz/program/bytecode.h"
#include "qz/values/item_desc.h"

namespace kiv {

inline constexpr size_t kLongestCalcName = 40;

struct CalcAttribute {
  std::string name;
  std::string text;
  FileNumber file = 0;  // with `field`, when the value is a field
  ItemDesc field;
};

// A field that was not named has the type None.
struct CalcSetup {
  struct Constant {
    ItemDesc field;
    std::string text;
  };

  OperandRef source;
  ItemDesc sourcePrice{};
  ItemDesc sourceAmount{};
  ItemDesc sourceAvailable{};
  ItemDesc sourceOwner{};

  OperandRef target;
  ItemDesc targetPrice{};
  ItemDesc targetAmount{};
  // A row's record is known by its name in this field, together with the constants.
  ItemDesc rowNameField{};
  std::vector<std::string> rowNames{};
  std::vector<Constant> constants{};

  std::string owner{};
  BookOptions book{};
};

// `setup` has its views. Answers the first attribute that is unknown, is not a field of the proper
// file, or goes beyond a limit; null when there is none.
const CalcAttribute* Apply_Calc_Attributes(CalcSetup& setup,
                                           std::span<const CalcAttribute> attributes);

}  // namespace kiv
