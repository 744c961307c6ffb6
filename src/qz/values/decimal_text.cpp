// Decimal numbers to and from texts and stored values.

#include <algorithm>
#include <array>
#include <cstring>

#include "qz/base/trace_log.h"
#include "qz/values/conversion.h"
#include "qz/values/decimal.h"
#include "qz/values/decimal_shape.h"
#include "qz/values/numeric_item.h"
#include "qz/values/plain_amount.h"
#include "qz/values/text_scan.h"

namespace kiv {
namespace {

constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// A number's digits on both sides of its point. The integer part has no leading zeros.
class DecimalDigits {
 public:
  // Digits are written back from the end, and the point lies `scale` places before it. 1205 at
  // scale 2 gives "12" and "05"; 5 at scale 3 gives no integer part and "005", its zeros coming
  // from the fill. The views point into this object and last no longer than it.
  explicit DecimalDigits(const Decimal& number) : point_(kEnd - number.scale) {
    digits_.fill('0');
    UInt128 rest = number.magnitude;
    if (!Fits_64_Bits(rest)) {
      const UInt128 high = rest / kPowersOfTen[kDigitsIn64Bits];
      Prepend(static_cast<std::uint64_t>(rest - high * kPowersOfTen[kDigitsIn64Bits]));
      // Prepend writes no leading zeros, so the low part may come out shorter than its 19 digits.
      // Moving the start makes the filled zeros count before the high part goes in front.
      first_ = kEnd - kDigitsIn64Bits;
      rest = high;
    }
    Prepend(static_cast<std::uint64_t>(rest));
    first_ = std::min(first_, point_);
  }

  std::string_view Integer() const { return {digits_.data() + first_, point_ - first_}; }
  std::string_view Fraction() const { return {digits_.data() + point_, kEnd - point_}; }

 private:
  static constexpr std::size_t kEnd = 40;

  void Prepend(std::uint64_t number) {
    // Works two digits at a time from the right. 1205 writes 05, then 12; 100 writes 00 and leaves
    // 1 for the last step. Zero writes nothing.
    for (; number >= 10; number /= 100) {
      first_ -= 2;
      std::memcpy(&digits_[first_], &kDigitPairs[2 * (number % 100)], 2);
    }
    if (number > 0) digits_[--first_] = static_cast<char>('0' + number);
  }

  std::array<char, kEnd> digits_;
  std::size_t first_ = kEnd;
  std::size_t point_;
};

void Trace_Bad_Number(std::string_view message) { Trace(LogDetailFlags::Windows, "{}", message); }

// At most 19 digits. A stray point counts as a zero.
std::uint64_t Digits_Value(std::string_view digits) {
  std::uint64_t value = 0;
  for (const char digit : digits) {
    value = value * 10 + (digit == '.' ? 0U : static_cast<unsigned>(digit - '0'));
  }
  return value;
}

// Any 19 digits fit 64 bits, so longer texts go in chunks of that size. 12 followed by "05"
// becomes 12 * 100 + 5 = 1205.
UInt128 Append_Digits(UInt128 number, std::string_view digits) {
  while (!digits.empty()) {
    const std::string_view chunk = digits.substr(0, kDigitsIn64Bits);
    number = number * kPowersOfTen[chunk.size()] + Digits_Value(chunk);
    digits.remove_prefix(chunk.size());
  }
  return number;
}

// For the rare text that goes on after its decimals: further points are tolerated, nothing else.
bool Is_Tolerable_Tail(std::string_view tail) {
  if (tail.find('.') != std::string_view::npos) {
    Trace_Bad_Number("Error!: Number string with more than one decimal point. \n");
  }
  if (scan::Holds_Only(tail, "0123456789.")) return true;
  Trace_Bad_Number("Error!: Number string with invalid character(s). ");
  return false;
}

DecimalParse Parse(std::string_view text, bool allowTrailingBlanks, Decimal& out) {
  out = {};
  const bool negative = scan::Take_Sign(text) == '-';
  const std::string_view integer = scan::Take_Digits(text);
  if (text.starts_with('.')) text.remove_prefix(1);
  std::string_view fraction = scan::Take_Digits(text);
  if (!text.empty()) {
    text = Until_Nul(text);
    if (allowTrailingBlanks) text = scan::Without_Trailing(text, ' ');
    if (!Is_Tolerable_Tail(text)) return DecimalParse::NotANumber;
    // The tail follows the fraction directly in the same text, so a longer view takes in both.
    // "1.5.7" gives the fraction "5.7", whose point reads as a zero: 1.507.
    fraction = {fraction.data(), fraction.size() + text.size()};
  }

  const DecimalShape& shape = decimalShape;
  // Digits are counted against the program's own limits, not the held groups. With 4 decimals,
  // 1.23456 is cut to 12345 at scale 4.
  if (std::ssize(integer) > shape.digits) return DecimalParse::TooManyDigits;
  fraction = fraction.substr(0, static_cast<std::size_t>(shape.decimals));
  out.magnitude = Append_Digits(Append_Digits(0, integer), fraction);
  out.scale = static_cast<std::uint8_t>(fraction.size());
  out.negative = negative;
  return DecimalParse::Ok;
}

DecimalParse From_Integer(std::int64_t integer, Decimal& out) {
  out = {.magnitude = static_cast<UInt128>(integer < 0 ? -integer : integer),
         .negative = integer < 0};
  // A 64-bit integer can have 19 digits. With a program limit of 18, 10^18 is the first magnitude
  // refused.
  if (out.magnitude < kPowersOfTen[Decimal_Max_Digits()]) return DecimalParse::Ok;
  out = {};
  return DecimalParse::TooManyDigits;
}

DecimalParse From_Floating(std::string_view value, const ItemDesc& item, Decimal& out) {
  std::array<char, kDigitsIn128Bits> text{};
  const RuntimeError error = Convert_Value(text, value, Program_Decimal_Desc(), item);
  if (error == RuntimeError::None) return Parse({text.data(), text.size()}, false, out);
  out = {};
  return error == RuntimeError::NumberTruncated ? DecimalParse::TooManyDigits
                                                : DecimalParse::NotANumber;
}

// The overflow mark goes before the sign, as a wrapped number has lost its true one. A zero gets
// no plus, and a zero character tells the callers to write no sign.
char Sign_Character(const Decimal& number, bool showPlus) {
  if (number.overflowed) return '?';
  if (number.negative) return '-';
  return showPlus && Decimal_Is_Nonzero(number) ? '+' : '\0';
}

bool Exceeds_Program_Digits(const DecimalDigits& digits) {
  return std::ssize(digits.Integer()) > Decimal_Max_Digits();
}

// Into anything but a numeric text, by way of the number's normalised text.
RuntimeError Store_Through_Text(std::span<char> out, const NumberParts& number,
                                const ItemDesc& to) {
  std::array<char, kDigitsIn128Bits + 3> text{};
  char* next = text.data();
  if (number.sign != 0) *next++ = number.sign;
  if (number.integer.empty() && number.hasPoint) *next++ = '0';
  next = std::ranges::copy(number.integer, next).out;
  // Trailing zeros go, and the point with them when no decimals are left: 12.50 becomes 12.5 and
  // 12.00 becomes 12.
  const std::string_view fraction = scan::Without_Trailing(number.fraction, '0');
  if (!fraction.empty()) *next++ = '.';
  next = std::ranges::copy(fraction, next).out;
  return Text_To_Value(out, {text.data(), next}, to);
}

}  // namespace

DecimalParse Decimal_From_Text(std::string_view text, Decimal& out) {
  return Parse(text, false, out);
}

// Stored texts may end in blanks, which Parse accepts here but not for Decimal_From_Text. Digits
// with an implied point go through Value_To_Text first, as their characters alone do not show
// where it is.
DecimalParse Decimal_From_Value(std::string_view value, const ItemDesc& item, Decimal& out) {
  if (Try_Read_Plain_Amount(value, item, out)) return DecimalParse::Ok;
  if (Is_Binary_Integer(item.type)) return From_Integer(Load_Integer(value, item.type), out);
  if (Is_Floating_Type(item.type)) return From_Floating(value, item, out);
  if (item.HasImpliedPoint()) return Parse(Value_To_Text(value, item), true, out);
  return Parse(value.substr(0, item.length), true, out);
}

RuntimeError Decimal_To_Text(const Decimal& number, const DecimalFormat& format, std::string& out) {
  const auto width = static_cast<std::size_t>(std::max(format.width, 0));
  const auto decimals = static_cast<std::size_t>(std::max(format.decimals, 0));
  Decimal rounded = number;
  const bool inRange = Decimal_Round(rounded, format.decimals) && !number.overflowed;
  const DecimalDigits digits(rounded);

  const char sign = Sign_Character(rounded, format.showPlus);
  // Sign, point and decimals are reserved first, and the integer part gets the room left. -12.5 in
  // width 8 with 2 decimals reserves 4 and gives "-  12.50".
  const std::size_t fixedWidth = (sign != 0 ? 1 : 0) + (decimals > 0 ? decimals + 1 : 0);
  const std::size_t room = width - std::min(width, fixedWidth);
  std::string_view integer = digits.Integer();
  const bool fits = fixedWidth <= width && integer.size() <= room;
  if (integer.size() > room) {
    integer = scan::Without_Leading(integer.substr(integer.size() - room), '0');
  }
  // With no room the zero is left out: 0.5 in width 3 with 2 decimals is ".50" and still fits.
  if (integer.empty() && room > 0) integer = "0";

  const std::size_t blanks = format.leftJustify ? 0 : room - integer.size();
  // The zeros filled in here supply decimals that the number lacks: for 1234.5 with 2 decimals
  // only the 5 is copied.
  out.assign(fixedWidth + blanks + integer.size(), '0');
  char* next = out.data();
  if (sign != 0) *next++ = sign;
  next = std::ranges::copy(integer, std::fill_n(next, blanks, ' ')).out;
  if (decimals > 0) {
    *next++ = '.';
    std::ranges::copy(digits.Fraction(), next);
  }
  if (out.size() > width) out.resize(width);

  // The text has been written by now, whatever the answer. Having more than the program's digits
  // counts only when the text does not fit.
  if (!inRange || (!fits && Exceeds_Program_Digits(digits)))
    return RuntimeError::ArithmeticOverflow;
  return fits ? RuntimeError::None : RuntimeError::NumberTruncated;
}

RuntimeError Decimal_To_Value(std::span<char> out, const Decimal& number, int workingDecimals,
                              const ItemDesc& to) {
  if (Try_Write_Plain_Amount(out, number, workingDecimals, to)) return RuntimeError::None;
  Decimal rounded = number;
  if (!Decimal_Round(rounded, workingDecimals) || number.overflowed)
    return RuntimeError::ArithmeticOverflow;
  const DecimalDigits digits(rounded);
  // Numbers are held in whole groups, so one of 19 digits can get here when the program allows 18.
  if (Exceeds_Program_Digits(digits)) return RuntimeError::ArithmeticOverflow;

  // The parts are views into `digits`, which has to live until the store is done.
  const NumberParts parts{.sign = Sign_Character(rounded, false),
                          .integer = digits.Integer(),
                          .fraction = digits.Fraction(),
                          .hasPoint = workingDecimals > 0};
  if (to.type == ValueType::NumericText) return Store_Number(out, parts, to);
  return Store_Through_Text(out, parts, to);
}

}  // namespace kiv
