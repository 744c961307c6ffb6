// Where the digits and the sign of a number stand in its picture: the integer part right-aligned
// against the point, the decimals left-aligned after it.
//
// Codes: 9 # 0 * digit, . point, - and + sign. A sign code at the very end makes the sign trail;
// otherwise the sign floats just left of the digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/controls/picture_edit/edit_mask.h"

namespace kiv {

struct EditedNumber {
  char sign = 0;  // '-', '+' or none
  std::string integer;
  std::string decimals;

  // Takes the digits, the first point and the last sign of any text, and skips the rest.
  static EditedNumber Parse(std::string_view text);
  // A text that the user gave, which may also end in CR or DB or stand in parentheses for a
  // negative number, as pictures show one.
  static EditedNumber ParseGiven(std::string_view text);
  // Whether the text's points and thousands separators are not where a number of this edit has
  // them: a second point, a separator after the point, or one that does not stand before a group
  // of three digits, as in 1.234,56, 1,5 or S/.1,234.50.
  static bool HasForeignSeparators(std::string_view text);

  // Cuts to that many decimals, adding one to the last when the first one cut is 5 or more.
  EditedNumber Rounded(size_t decimalCount) const;
  bool IsZero() const { return (integer + decimals).find_first_not_of('0') == std::string::npos; }
};

class NumberLayout {
 public:
  NumberLayout() = default;
  explicit NumberLayout(std::string_view picture);

  const EditMask& Mask() const { return mask_; }

  // The end of the integer part, where typed digits go in. The decimals follow it.
  int Point() const { return point_; }
  int FirstDecimal() const { return hasPoint_ ? point_ + 1 : mask_.Length(); }
  bool HasPoint() const { return hasPoint_; }
  const std::vector<int>& IntegerPositions() const { return integer_; }
  const std::vector<int>& DecimalPositions() const { return decimals_; }
  int TrailingSign() const { return trailingSign_; }
  // The picture's last sign code, or 0.
  char SignCode() const { return signCode_; }
  // How many integer digits the '0' codes ask for.
  size_t PaddedDigits() const;

  EditedNumber Read(std::string_view value) const;
  // Nothing when the integer part does not fit. Surplus decimals are cut.
  std::optional<std::string> Write(const EditedNumber& number, char fill) const;

 private:
  EditMask mask_;
  std::vector<int> integer_;
  std::vector<int> decimals_;
  int point_ = 0;
  int trailingSign_ = kNoPosition;
  char signCode_ = 0;
  bool hasPoint_ = false;
  bool zeroFilledDecimals_ = false;
};

}  // namespace kiv
