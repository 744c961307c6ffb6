// Edit pictures, conversions and decimal operations on any text and any descriptor.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "qz/values/conversion.h"
#include "qz/values/dates.h"
#include "qz/values/decimal.h"
#include "qz/values/edit_picture.h"
#include "qz/values/fitting.h"
#include "qz/values/number_text.h"
#include "qz/values/record_text.h"
#include "qz/values/times.h"

namespace {

using namespace kiv;

// Cuts the input into settings, two item descriptors and two texts, and runs these through
// conversions, decimal arithmetic and edit pictures. The descriptors say how to read the first
// text and how to store the result. Bytes are taken off the front of one shared view, and zeros
// are given once it is empty, so even a very short input yields complete settings and descriptors.
// Only the storing of integers has its results compared; elsewhere the calls just have to survive.
std::uint8_t Take_Byte(std::string_view& input) {
  if (input.empty()) return 0;
  const auto byte = static_cast<std::uint8_t>(input.front());
  input.remove_prefix(1);
  return byte;
}

std::uint16_t Take_Word(std::string_view& input) {
  // Taken in a statement of its own, because the operands of | have no fixed order of evaluation.
  // The bytes 34 12 give 0x1234.
  const std::uint8_t low = Take_Byte(input);
  return static_cast<std::uint16_t>(low | Take_Byte(input) << 8);
}

ItemDesc Take_Item(std::string_view& input) {
  ItemDesc item;
  item.SetTypeWord(Take_Word(input));
  item.displayFlags = Take_Word(input);
  item.length = Take_Byte(input);
  item.digits = Take_Byte(input);
  item.decimals = Take_Byte(input);
  return item;
}

// An integer goes into a plain numeric text by a short cut, which must store what its text would.
void Compare_Integer_Storing(std::string_view text, const ItemDesc& from, const ItemDesc& to) {
  // A text shorter than the integer holds no whole value, so there is nothing to compare.
  if (!Is_Binary_Integer(from.type) || to.type != ValueType::NumericText ||
      text.size() < Type_Size(from.type)) {
    return;
  }
  // Both buffers start as zeros, so bytes that neither way writes compare as equal.
  std::vector<char> direct(to.length);
  std::vector<char> throughText(to.length);
  const RuntimeError directError = Convert_Value(direct, text, to, from);
  const RuntimeError textError = Text_To_Value(throughText, Value_To_Text(text, from), to);
  if (directError != textError || direct != throughText) std::abort();
}

void Try_Conversions(std::string_view text, const ItemDesc& from, const ItemDesc& to) {
  Compare_Integer_Storing(text, from, to);
  // The same with the descriptors' bytes turned into an integer and a numeric text of any shape.
  constexpr ValueType kIntegers[] = {ValueType::Byte, ValueType::UInt16, ValueType::Int16,
                                     ValueType::UInt32, ValueType::Int32};
  // Random descriptors are seldom a matching pair, so one is made from the same bytes: digits 23
  // and decimals 9 become 3 and 1.
  ItemDesc numeric = Make_Decimal_Desc(to.digits % 20, to.decimals % 8, (to.length & 1) != 0);
  // Bit 1 of the length decides whether the display flags are kept or all cleared.
  numeric.displayFlags = to.displayFlags & (to.length & 2 ? 0xFFFF : 0);
  Compare_Integer_Storing(text, Make_Item_Desc(kIntegers[from.length % 5]), numeric);
  std::vector<char> out(to.length);
  Text_To_Value(out, text, to);
  Fit_Text_To_Item(out, text, to);
  Convert_Value(out, text, to, from);

  std::string shown = Value_To_Plain_Text(text, from);
  Blank_Zero_Text(shown, from, to.length);
  Zero_Placeholder_Text(shown, from);
  Round_Decimal_Text(shown, to.digits, to.decimals);
  // The shift is negative when there are more decimals than digits: 2 and 5 give -3.
  Shift_Decimal_Point(text, to.digits - to.decimals, Is_Rounding_On());

  const ItemDesc fields[] = {from, to};
  const PackedLayout layout{.fields = fields, .headerLength = to.digits, .separator = '|'};
  Unpack_Record_Text(out, text, layout);
  Pack_Record_Text(text, layout);
}

void Try_Decimals(std::string_view left, std::string_view right, const ItemDesc& from,
                  const ItemDesc& to) {
  Decimal a;
  Decimal b;
  if (Decimal_From_Value(left, from, a) != DecimalParse::Ok ||
      Decimal_From_Text(right, b) != DecimalParse::Ok) {
    return;
  }
  std::vector<char> out(to.length);
  std::string text;
  for (const auto operation :
       {Decimal_Add, Decimal_Subtract, Decimal_Multiply, Decimal_Divide, Decimal_Remainder}) {
    // The result stays in b and is the next operation's operand. From 6 and 2 the addition leaves
    // 8, and the subtraction then works on 6 and 8.
    operation(a, b);
    Decimal_To_Text(b, {.width = to.digits, .decimals = to.decimals}, text);
    Decimal_To_Value(out, b, from.decimals, to);
  }
}

void Try_Pictures(std::string_view value, std::string_view picture) {
  std::string out;
  Format_With_Picture(value, picture, out);
  Date_From_Text_Picture(value, picture, out);
  Time_From_Text_Picture(value, picture, out);
}

}  // namespace

// The input is the settings, two descriptors, and two texts with a line feed between them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::uint16_t settings = Take_Word(input);
  // From 0 to 32, which keeps the divisor in the next line at 1 or more. The two numbers together
  // never exceed 32: settings of 645 give 18 and 10.
  const int digits = settings % 33;
  Decimal_Configure(digits, settings / 64 % (33 - digits));
  Set_Rounding((settings & 0x8000) != 0);
  const ItemDesc from = Take_Item(input);
  const ItemDesc to = Take_Item(input);
  const std::string_view first = input.substr(0, input.find('\n'));
  // Without a line feed the first text takes all that is left, and the limit keeps substr from
  // throwing, so the second is empty. With "ab", a line feed and "cd", the second starts at 3.
  const std::string_view second = input.substr(std::min(first.size() + 1, input.size()));

  Try_Conversions(first, from, to);
  Try_Decimals(first, second, from, to);
  Try_Pictures(first, second);
  return 0;
}
