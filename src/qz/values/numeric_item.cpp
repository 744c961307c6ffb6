/*
 * Writes a number, already split into sign, integer and fraction, into the fixed bytes of a
 * numeric item. Fit_Number has FittedDigits cut, pad and round the digits, then lays out sign,
 * padding, integer, point and decimals. Store_Number adds the item's zero flags through
 * Normalize_Numeric_Input, and Implied_Point_Position finds where the point belongs in digits
 * stored without one.
 */
#include "qz/values/numeric_item.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "qz/values/fitting.h"
#include "qz/values/text_scan.h"

namespace kiv {
namespace {

// The digit counts of an item are 8-bit, so a buffer of this size on either side of the point
// holds any item's number.
constexpr std::size_t kMostDigits = std::numeric_limits<std::uint8_t>::max();

bool Stores_Point(const ItemDesc& item) { return item.decimals > 0 && !item.HasImpliedPoint(); }

std::size_t Stored_Width(const ItemDesc& item) {
  const std::size_t width = std::size_t{item.digits} + item.decimals +
                            (Stores_Point(item) ? 1 : 0) + (item.HasSignPosition() ? 1 : 0);
  return std::min<std::size_t>(width, item.length);
}

// A number's digits, with exactly an item's decimals.
class FittedDigits {
 public:
  FittedDigits(const NumberParts& number, const ItemDesc& item) : decimals_(item.decimals) {
    std::string_view integer = number.integer;
    if (integer.empty() && decimals_ > 0) integer = "0";
    if (integer.size() > item.digits) {
      // Losing a lone "0", as when 0.5 goes into an item without integer digits, does not count as
      // a cut.
      wasCut_ = integer != "0";
      integer.remove_prefix(integer.size() - item.digits);
    }
    first_ = kPoint - integer.size();
    integer.copy(&digits_[first_], integer.size());
    const std::size_t given = number.fraction.copy(&digits_[kPoint], decimals_);
    std::fill_n(&digits_[kPoint + given], decimals_ - given, '0');

    const bool dropsHalf = number.fraction.size() > decimals_ && number.fraction[decimals_] > '4';
    if (dropsHalf && Is_Rounding_On()) RoundUp();
  }

  std::string_view Integer() const { return {&digits_[first_], kPoint - first_}; }
  std::string_view Fraction() const { return {&digits_[kPoint], decimals_}; }
  bool WasCut() const { return wasCut_; }

  // Blanks pass as zeros because the digits come from texts whose characters were not checked.
  bool IsZero() const {
    return scan::Holds_Only(Integer(), "0 ") && scan::Holds_Only(Fraction(), "0 ");
  }

  void LimitInteger(std::size_t room) {
    if (Integer().size() <= room) return;
    wasCut_ = wasCut_ || Integer() != "0";
    first_ = kPoint - room;
  }

 private:
  static constexpr std::size_t kPoint = 1 + kMostDigits;  // One place is for a carry.

  void RoundUp() {
    // Runs from the last decimal kept back to the first integer digit. If all are nines, `first_`
    // moves one place forward into the spare one: 9.996 with 2 decimals becomes 10.00.
    for (std::size_t i = kPoint + decimals_; i-- > first_;) {
      if (digits_[i] != '9') {
        ++digits_[i];
        return;
      }
      digits_[i] = '0';
    }
    digits_[--first_] = '1';
  }

  // The extra element at the end lets the constructor take the address just after 255 decimals.
  std::array<char, kPoint + kMostDigits + 1> digits_;
  std::size_t first_ = kPoint;
  std::size_t decimals_;
  bool wasCut_ = false;
};

// Left wins over centred, and an item with neither flag is aligned to the right.
std::size_t Left_Padding(std::size_t freeRoom, const ItemDesc& item) {
  if (item.HasDisplayFlag(kDisplayLeft)) return 0;
  return item.HasDisplayFlag(kDisplayCentred) ? freeRoom / 2 : freeRoom;
}

}  // namespace

RuntimeError Fit_Number(std::span<char> out, const NumberParts& number, const ItemDesc& item) {
  out = Item_Bytes(out, item);
  // The views in `number` must not point into `out`, which is cleared before they are read.
  std::fill(out.begin(), out.end(), '\0');
  const bool negative = number.sign == '-';
  // Tested before the digits are looked at, so "-0" is refused as well; the item is left full of
  // NULs.
  if (negative && !item.AcceptsNegative()) return RuntimeError::NegativeIntoUnsigned;

  const std::size_t width = std::min(Stored_Width(item), out.size());
  const std::size_t fractionWidth = item.decimals + (Stores_Point(item) ? 1U : 0U);
  FittedDigits digits(number, item);
  // A negative number that rounds or cuts to zero gets no sign.
  const std::size_t signWidth = negative && !digits.IsZero() ? 1 : 0;
  if (signWidth + fractionWidth > width) return RuntimeError::NumberTruncated;

  // A carry, or a sign without a place of its own, costs an integer digit and never a decimal.
  const std::size_t integerRoom = width - signWidth - fractionWidth;
  digits.LimitInteger(integerRoom);

  std::fill_n(out.data(), width, ' ');
  // Asked again because LimitInteger may have left just zeros: -100 in 3 bytes keeps "00", and the
  // sign's place stays blank.
  if (signWidth > 0 && !digits.IsZero()) out.front() = '-';
  // The sign stays in the first byte and the padding comes after it: -12.5 in 9 bytes with 2
  // decimals is "-   12.50", or "-12.50   " when aligned left.
  char* next = out.data() + signWidth + Left_Padding(integerRoom - digits.Integer().size(), item);
  next += digits.Integer().copy(next, integerRoom);
  if (Stores_Point(item)) *next++ = '.';
  digits.Fraction().copy(next, item.decimals);
  return digits.WasCut() ? RuntimeError::NumberTruncated : RuntimeError::None;
}

RuntimeError Store_Number(std::span<char> out, const NumberParts& number, const ItemDesc& item) {
  const RuntimeError error = Fit_Number(out, number, item);
  if (error == RuntimeError::None &&
      item.HasDisplayFlag(kDisplayBlankWhenZero | kDisplayZeroPlaceholder)) {
    Normalize_Numeric_Input(out, item);
  }
  return error;
}

std::size_t Implied_Point_Position(std::string_view stored, const ItemDesc& item) {
  // The digits of a right-aligned number end at the stored width, those of the others at the last
  // character that is not blank. With 2 decimals "123    " aligned left gives 3 - 2 = 1, so it
  // reads as 1.23; fewer characters than decimals give 0.
  std::size_t end = Stored_Width(item);
  if (item.HasDisplayFlag(kDisplayLeft | kDisplayCentred)) {
    end = scan::Without_Trailing(stored, ' ').size();
  }
  return std::min(end - std::min<std::size_t>(end, item.decimals), stored.size());
}

}  // namespace kiv
