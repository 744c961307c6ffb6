/*
 * Converts stored values by way of text: Raw_Text and Normalized_Text turn a value into text, and
 * Text_To_Value checks a text against the target type and writes it. Convert_Value joins the two
 * and takes short cuts for integer pairs, plain amounts and values that are copied byte for byte.
 * The text is built in the caller's TextBuffer, and the views returned point into it, so it must
 * outlive them. The one piece of shared state is floatDigits, which limits the digits of floating
 * values.
 */
#include "qz/values/conversion.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "qz/values/dates.h"
#include "qz/values/fitting.h"
#include "qz/values/number_text.h"
#include "qz/values/numeric_item.h"
#include "qz/values/plain_amount.h"
#include "qz/values/text_scan.h"
#include "qz/values/times.h"

namespace kiv {
namespace {

// On the stack for any number; only a long text makes it allocate.
using TextBuffer = fmt::memory_buffer;

// In Windows-1252: áéíóú ñÑ êç àãâ õô üÜ ÁÉÍÓÚ, then punctuation.
constexpr std::string_view kOtherAlphabeticCharacters =
    "\xE1\xE9\xED\xF3\xFA\xF1\xD1\xEA\xE7\xE0\xE3\xE2\xF5\xF4\xFC\xDC\xC1\xC9\xCD\xD3\xDA"
    " !$%*()-_=+[]{};:'\",<.>/?|\\&@#~";

constexpr std::uint16_t kPlainTextDisplayFlags = 0x03FF;
// Caps the digits of a floating value and sizes the buffer in Append_Floating: 40 digits, a point
// and an exponent such as e-308 stay well below its 80 characters.
constexpr int kMostFloatDigits = 40;

int floatDigits = 30;

// Missing bytes read as zero. The bytes are copied because stored values need not be aligned, and
// an empty value skips memcpy, as its pointer might be null.
template <typename Number>
Number Load(std::string_view value) {
  Number number{};
  if (value.size() >= sizeof number) {
    std::memcpy(&number, value.data(), sizeof number);
  } else if (!value.empty()) {
    std::memcpy(&number, value.data(), value.size());
  }
  return number;
}

template <typename Number>
void Store(std::span<char> out, Number number) {
  if (out.size() >= sizeof number) {
    std::memcpy(out.data(), &number, sizeof number);
  } else if (!out.empty()) {
    std::memcpy(out.data(), &number, out.size());
  }
}

std::string_view View(const TextBuffer& text) { return {text.data(), text.size()}; }

void Append_Zeros(TextBuffer& text, int count) {
  for (int i = 0; i < count; ++i) text.push_back('0');
}

// The significant digits around a point, never with an exponent: 0.5 is ".5000000000".
void Append_Floating(TextBuffer& text, double number, const ItemDesc& item) {
  // Infinity and NaN are written without an exponent, and the substr that looks for it below would
  // throw.
  if (!std::isfinite(number)) {
    fmt::format_to(std::back_inserter(text), "{}", number);
    return;
  }
  // A Float of length 4 gets at most 6 digits and a Double of length 8 at most 10; floatDigits can
  // lower that.
  const auto typeDigits = static_cast<int>(std::min<std::uint32_t>(item.length, kMostFloatDigits));
  const int count = std::clamp(std::min(floatDigits, typeDigits + 2), 1, kMostFloatDigits);

  // Worked with 6 digits: 1234.5 is written as 1.23450e+03, which gives the digits 123450 with 4
  // of them before the point, so the text is 1234.50. For 0.0025 the exponent is -3, integerDigits
  // is -2 and two zeros follow the point: .00250000. For 1234567 the digits are 123457, then one
  // padding zero and a bare point.
  std::array<char, 2 * kMostFloatDigits> scientific{};
  char* end = std::to_chars(scientific.begin(), scientific.end(), std::fabs(number),
                            std::chars_format::scientific, count - 1)
                  .ptr;
  end = std::remove(scientific.begin(), end, '.');
  const std::string_view written(scientific.data(), end);
  const std::string_view digits = written.substr(0, written.find('e'));
  const auto exponent = Text_To_Integer(ValueType::Int32, written.substr(digits.size() + 1));
  // Zero has exponent 0 too, which would count its first digit as an integer digit; the test keeps
  // all its zeros behind the point.
  const int integerDigits = number == 0 ? 0 : static_cast<int>(exponent.value_or(0)) + 1;
  const auto split = static_cast<std::size_t>(std::clamp(integerDigits, 0, count));

  if (number < 0) text.push_back('-');
  text.append(digits.substr(0, split));
  Append_Zeros(text, integerDigits - count);
  text.push_back('.');
  Append_Zeros(text, -integerDigits);
  text.append(digits.substr(split));
}

void Append_Numeric_Text(TextBuffer& text, std::string_view stored, const ItemDesc& item) {
  // The stored digits only imply the point, so it is inserted here: with the position at 3, 12345
  // becomes 123.45.
  if (item.HasImpliedPoint() && !stored.empty() && stored.find('.') == std::string_view::npos) {
    const std::size_t point = Implied_Point_Position(stored, item);
    text.append(stored.substr(0, point));
    text.push_back('.');
    stored.remove_prefix(point);
  }
  text.append(stored);
}

// True for 1 to 3 bytes of a 4-byte integer. No bytes at all count as zero, not as a missing
// number.
bool Holds_No_Integer(std::string_view value, const ItemDesc& from) {
  return Is_Binary_Integer(from.type) && !value.empty() && value.size() < Type_Size(from.type);
}

std::string_view Raw_Text(TextBuffer& text, std::string_view value, const ItemDesc& from) {
  if (Holds_No_Integer(value, from)) return {};
  if (Is_Binary_Integer(from.type)) {
    const fmt::format_int digits(Load_Integer(value, from.type));
    text.append(digits.data(), digits.data() + digits.size());
  } else if (from.type == ValueType::Float || from.type == ValueType::Double) {
    Append_Floating(text, Load_Floating(value, from.type), from);
  } else if (from.type == ValueType::NumericText) {
    Append_Numeric_Text(text, Until_Nul(value.substr(0, from.length)), from);
  } else if (Is_Text_Type(from.type) || Is_Date_Or_Time(from.type)) {
    text.append(Until_Nul(value.substr(0, from.length)));
  }
  return View(text);
}

std::string_view Normalized_Text(TextBuffer& text, std::string_view value, const ItemDesc& from) {
  std::string_view number = Raw_Text(text, value, from);
  if (!Is_Binary_Integer(from.type) && from.type != ValueType::NumericText) return number;
  // For -0012 the significant part is 12. The minus then goes over the zero just before it, so the
  // digits need not move and the result is still a view into the buffer.
  const bool negative = scan::Take_Sign(number) == '-';
  number = scan::Significant_Part(number, '.');
  if (!negative) return number;

  // The sign stood somewhere before the digits, so there is room for it next to them.
  char* sign = text.data() + (number.data() - text.data()) - 1;
  *sign = '-';
  return {sign, number.size() + 1};
}

// Text can put only 0 to 127 into a Byte, although Load_Integer reads a stored byte as 0 to 255.
// The 32-bit types are not checked here; Text_To_Integer was given the type.
bool Is_In_Range(std::int64_t number, ValueType type) {
  switch (type) {
    case ValueType::Byte: return number >= 0 && std::in_range<std::int8_t>(number);
    case ValueType::UInt16: return std::in_range<std::uint16_t>(number);
    case ValueType::Int16: return std::in_range<std::int16_t>(number);
    default: return true;
  }
}

RuntimeError Text_To_Binary_Integer(std::span<char> out, std::string_view text, ValueType type) {
  if (!Is_Number_Text(text)) return RuntimeError::NotANumber;
  const auto number = Text_To_Integer(type, text);
  if (!number)
    return type == ValueType::UInt32 ? RuntimeError::IntegerOutOfRange
                                     : RuntimeError::InvalidInteger;
  if (!Is_In_Range(*number, type)) return RuntimeError::IntegerOutOfRange;
  Store_Integer(out, *number, type);
  return RuntimeError::None;
}

RuntimeError Text_To_Numeric_Text(std::span<char> out, std::string_view text, const ItemDesc& to) {
  std::optional<NumberParts> number = Split_Number_Text(text);
  if (!number) return RuntimeError::NotANumber;
  // A zero before a point survives the removal of leading zeros: 00.50 keeps 0 as its integer
  // part, while 007 becomes 7 and 000 becomes empty.
  const bool keepsOneZero = number->hasPoint && !number->integer.empty();
  number->integer = scan::Without_Leading(number->integer, '0');
  if (number->integer.empty() && keepsOneZero) number->integer = "0";
  return Store_Number(out, *number, to);
}

bool Is_Alphabetic_Text(std::string_view text) {
  return std::ranges::all_of(Until_Nul(text), [](char c) {
    return Is_Letter(c) || kOtherAlphabeticCharacters.find(c) != std::string_view::npos;
  });
}

bool Is_Binary_Text(const ItemDesc& item) {
  return item.type == ValueType::Text && item.HasDisplayFlag(kDisplayBinaryText);
}

// Text_To_Value has no case for DateTimeCode and would leave the item cleared, so its bytes are
// moved directly. A date copied to a date is not validated again.
bool Is_Copied_As_It_Is(const ItemDesc& to, const ItemDesc& from) {
  if (to.type == ValueType::DateTimeCode || from.type == ValueType::DateTimeCode) return true;
  if (Is_Binary_Text(to)) return Is_Text_Type(from.type);
  return to.type == from.type && Is_Date_Or_Time(to.type);
}

}  // namespace

RuntimeError Text_To_Value(std::span<char> out, std::string_view text, const ItemDesc& to) {
  out = Item_Bytes(out, to);
  // Cleared before the checks, so a text that is refused leaves no old bytes behind.
  std::fill(out.begin(), out.end(), '\0');
  if (Is_Binary_Integer(to.type)) return Text_To_Binary_Integer(out, text, to.type);
  switch (to.type) {
    case ValueType::Float:
    case ValueType::Double: Store_Floating(out, Text_To_Double(text), to.type); break;
    case ValueType::NumericText: return Text_To_Numeric_Text(out, text, to);
    case ValueType::Alphabetic:
      if (!Is_Alphabetic_Text(text)) return RuntimeError::NotAlphabetic;
      return Fit_Text_To_Item(out, text, to);
    case ValueType::Text:
      if (!Is_Binary_Text(to)) return Fit_Text_To_Item(out, text, to);
      Copy_Fitted(out, text);
      break;
    case ValueType::Date:
      // An empty text passes, because Date_Validate accepts a date of all zeros. 20240230 is
      // refused, as that February has 29 days.
      text = Until_Nul(text).substr(0, kDateLength);
      if (Date_Validate_Text(text) != DateStatus::Ok) return RuntimeError::InvalidDate;
      Copy_Fitted(out, text);
      break;
    case ValueType::Time:
      text = Until_Nul(text).substr(0, kTimeLength);
      if (Time_Validate(text) != TimeStatus::Ok) return RuntimeError::InvalidTime;
      Copy_Fitted(out, text);
      break;
    default: break;
  }
  return RuntimeError::None;
}

std::string Value_To_Text(std::string_view value, const ItemDesc& from) {
  TextBuffer text;
  return std::string(Normalized_Text(text, value, from));
}

RuntimeError Value_To_Text(std::string_view value, const ItemDesc& from, std::string& text) {
  text = Value_To_Text(value, from);
  return Holds_No_Integer(value, from) ? RuntimeError::IntegerWithoutText : RuntimeError::None;
}

std::string Value_To_Text_Raw(std::string_view value, const ItemDesc& from) {
  TextBuffer text;
  return std::string(Raw_Text(text, value, from));
}

std::string Value_To_Plain_Text(std::string_view value, const ItemDesc& from) {
  std::string text = Value_To_Text(value, from);
  const bool binary = (Field_Type_Class(from.type) & kClassBinary) != 0;
  // The ten low display flags are compared together, so one other flag among them turns the
  // placeholder off; higher flags do not matter.
  const bool showsZero = (from.displayFlags & kPlainTextDisplayFlags) == kDisplayZeroPlaceholder;
  if (text.empty() && binary && showsZero) text.push_back('0');
  return text;
}

RuntimeError Value_To_Plain_Text(std::string_view value, const ItemDesc& from, std::string& text) {
  text = Value_To_Plain_Text(value, from);
  return Holds_No_Integer(value, from) ? RuntimeError::IntegerWithoutText : RuntimeError::None;
}

RuntimeError Convert_Value(std::span<char> out, std::string_view value, const ItemDesc& to,
                           const ItemDesc& from) {
  out = Item_Bytes(out, to);
  // Comes before the check for a missing number, so among integers a partial value is read with
  // zeros for its missing bytes. 300 going into a Byte leaves 44.
  if (Is_Binary_Integer(to.type) && Is_Binary_Integer(from.type)) {
    Store_Integer(out, Load_Integer(value, from.type), to.type);
    return RuntimeError::None;
  }
  if (Holds_No_Integer(value, from)) {
    std::ranges::fill(out, '\0');
    return RuntimeError::IntegerWithoutText;
  }
  if (Is_Binary_Integer(from.type) && to.type == ValueType::NumericText) {
    // The number comes from at most 32 bits, so negating it in 64 bits cannot overflow. If
    // Try_Write_Plain_Amount declines, the value takes the way through text.
    const std::int64_t number = Load_Integer(value, from.type);
    const Decimal exact{.magnitude = static_cast<UInt128>(number < 0 ? -number : number),
                        .negative = number < 0};
    if (Try_Write_Plain_Amount(out, exact, 0, to)) return RuntimeError::None;
  }
  if (Is_Copied_As_It_Is(to, from)) {
    Copy_Fitted(out, value.substr(0, from.length));
    return RuntimeError::None;
  }
  TextBuffer text;
  return Text_To_Value(out, Normalized_Text(text, value, from), to);
}

void Set_Float_Digits(int digits) { floatDigits = digits; }

// The 64-bit result keeps the sign of the signed types and still holds the largest UInt32,
// 4294967295.
std::int64_t Load_Integer(std::string_view value, ValueType type) {
  switch (type) {
    case ValueType::Byte: return Load<std::uint8_t>(value);
    case ValueType::UInt16: return Load<std::uint16_t>(value);
    case ValueType::Int16: return Load<std::int16_t>(value);
    case ValueType::UInt32: return Load<std::uint32_t>(value);
    default: return Load<std::int32_t>(value);
  }
}

// Signed and unsigned integers of one width have the same bytes, so they share a branch. 70000
// into an Int16 leaves 70000 - 65536 = 4464.
void Store_Integer(std::span<char> out, std::int64_t number, ValueType type) {
  switch (type) {
    case ValueType::Byte: return Store(out, static_cast<std::uint8_t>(number));
    case ValueType::UInt16:
    case ValueType::Int16: return Store(out, static_cast<std::uint16_t>(number));
    default: return Store(out, static_cast<std::uint32_t>(number));
  }
}

double Load_Floating(std::string_view value, ValueType type) {
  return type == ValueType::Float ? static_cast<double>(Load<float>(value)) : Load<double>(value);
}

void Store_Floating(std::span<char> out, double number, ValueType type) {
  if (type == ValueType::Float) return Store(out, static_cast<float>(number));
  Store(out, number);
}

}  // namespace kiv
