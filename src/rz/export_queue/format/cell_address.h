// Addresses such as "AB3" and "A1:C5". Rows and columns count from 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct SheetCell {
  int row = 0;
  int column = 0;

  bool operator==(const SheetCell&) const = default;
};

// Both corners belong to it.
struct SheetArea {
  SheetCell first;
  SheetCell last;

  bool operator==(const SheetArea&) const = default;
};

// Empty for column 0.
std::string Column_Letters(int column);

// Row 0 gives no digits, and column 0 no letters.
std::string Cell_Address(SheetCell cell);

// The address with "A" for missing letters and "1" for missing digits in its first corner.
std::string Complete_Address(std::string_view address);

// With its top left corner first. Nothing unless every corner has letters and a row above 0.
std::optional<SheetArea> Parse_Address(std::string_view address);

}  // namespace kiv
