/*
 * Checks how values move between text, binary numbers and stored items. Each case builds an item
 * description, stores or converts a value through it, and compares an error number together with
 * the bytes left in the item, because some errors still store a value and others leave zeros.
 * Rounding and the start configuration are shared by the whole process, so a test that changes
 * them puts them back. The later tests cover the ways around the text form, alignment for display,
 * and records packed into separated text.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/code_page.h"
#include "qz/base/start_configuration.h"
#include "qz/values/fitting.h"
#include "qz/values/number_text.h"
#include "qz/values/record_text.h"
#include "value_testing.h"

namespace kiv::test {
namespace {

using namespace std::string_literals;
using enum ValueType;

TEST(ItemDesc, MeasuresArraysAndWidths) {
  ItemDesc item;
  EXPECT_FALSE(Init_Item_Desc(item, None));
  EXPECT_FALSE(Init_Item_Desc(item, static_cast<ValueType>(22)));
  ASSERT_TRUE(Init_Item_Desc(item, Int32, 0, kTypeDimensioned));
  // The dimensions hold 5 and 3 elements, and the last one, whose upper bound is 0, counts as one:
  // 5 x 3 = 15 elements, or 60 bytes of Int32.
  item.lowerBounds = {1, 0, 5};
  item.upperBounds = {5, 2, 0};
  EXPECT_EQ(Item_Element_Count(item), 15);
  Start_Configuration().maximumItemLength = 60;
  EXPECT_EQ(Item_Storage_Length_If_Array(item), 60U);
  Start_Configuration().maximumItemLength = 59;
  // A limit of 59 gives 58, not 59, so the limit is not simply the smaller of two lengths.
  EXPECT_EQ(Item_Storage_Length_If_Array(item), 58U);
  // The configuration is shared, so the default has to be back before another test measures an
  // item.
  Start_Configuration() = {};

  EXPECT_EQ(item.DisplayWidth(), 10);
  // The width counts the point although it is not stored: 4 + 1 + 2 = 7.
  EXPECT_EQ(With_Implied_Point(Unsigned_Decimal(4, 2)).DisplayWidth(), 7);
  EXPECT_EQ(Field_Type_Class(std::uint16_t{13}), 0x0E);
  EXPECT_EQ(Field_Type_Class(std::uint16_t{0x10A}), 0x100);
}

TEST(NumberText, RecognisesAndNormalises) {
  // A sign or a point without digits still passes as a number, and blanks may stand around the
  // sign. Blanks between digits, an exponent and a trailing sign do not pass.
  for (const char* text : {"", "  ", "-", ".", "  + 12.50  "}) EXPECT_TRUE(Is_Number_Text(text));
  for (const char* text : {"1e5", "1 2", "1.2.3", "5-"}) EXPECT_FALSE(Is_Number_Text(text));
  EXPECT_TRUE(Is_Word_Text("Núñez_de-la P."_ansi));
  EXPECT_FALSE(Is_Word_Text("O'Brien"));

  // The first function drops blanks and leading zeros but keeps a plus sign and trailing zeros.
  // The decimal one also drops the plus and the trailing zeros, unless its second argument is 0.
  EXPECT_EQ(Normalize_Number_Text(" - 0012"), "-12");
  EXPECT_EQ(Normalize_Number_Text("+00.50"), "+0.50");
  EXPECT_EQ(Normalize_Number_Text("000"), "");
  EXPECT_EQ(Normalize_Decimal_Text("+00.50 "), "0.5");
  EXPECT_EQ(Normalize_Decimal_Text("100.00"), "100");
  EXPECT_EQ(Normalize_Decimal_Text("100.00", 0), "100.00");
  // Five places are spare and three go to the left, so the odd one falls there; nothing is added
  // on the right.
  EXPECT_EQ(Center_Text("ab", 7), "   ab");
}

TEST(NumberText, RoundsOnlyWhenAsked) {
  // The width counts only the digits before the point. The text is changed in place, and the
  // result says whether leading digits were lost, as when 12345 becomes 345.
  const auto fitted = [](std::string text, std::size_t width, std::size_t decimals) {
    const bool cut = Round_Decimal_Text(text, width, decimals);
    return Result{cut, text};
  };
  EXPECT_EQ(fitted("1.995", 3, 2), Result(0, "1.99"));
  EXPECT_EQ(fitted(".5", 3, 2), Result(0, "0.50"));
  EXPECT_EQ(fitted("12345", 3, 0), Result(1, "345"));
  Set_Rounding(true);
  EXPECT_EQ(fitted("1.995", 3, 2), Result(0, "2.00"));
  // The carry makes a third digit, which still fits the width of 3, so nothing is cut.
  EXPECT_EQ(fitted("99.5", 3, 0), Result(0, "100"));
  Set_Rounding(false);
}

TEST(NumberText, ShiftsThePoint) {
  // A negative count moves the point to the left and a positive one to the right, adding zeros
  // where digits run out.
  EXPECT_EQ(Shift_Decimal_Point("12345", -2, false), "123.45");
  EXPECT_EQ(Shift_Decimal_Point("12.5", 2, false), "1250");
  EXPECT_EQ(Shift_Decimal_Point("-5", -3, false), "-0.005");
  EXPECT_EQ(Shift_Decimal_Point("-   5", -2, false), "-.05");
  EXPECT_EQ(Shift_Decimal_Point("500  ", -2, false), "5.00");
  // With rounding, the shifted value goes to a whole number while its decimal places stay as
  // zeros: 12.50 becomes 13.00, and 99,95 carries to 100,00.
  EXPECT_EQ(Shift_Decimal_Point("125.0", -1, true), "13.00");
  EXPECT_EQ(Shift_Decimal_Point("999,5", -1, true, ','), "100,00");
}

TEST(TextToValue, ChecksIntegers) {
  // Decimals are cut off, not rounded. Text that is no number gives 1001, an Int32 out of range
  // 1003, and the other types out of range 1004. An unsigned item refuses the minus sign itself,
  // even before a zero. After any error the item holds zero.
  const struct {
    ValueType type;
    const char* text;
    int error;
    std::int64_t value;
  } cases[] = {
      {Byte, "12.9", 0, 12},
      {Byte, "128", 1004, 0},
      {Byte, "-1", 1004, 0},
      {UInt16, "70000", 1004, 0},
      {Int16, " - 32768 ", 0, -32768},
      {Int16, "1x", 1001, 0},
      {UInt32, "4294967295", 0, 4294967295},
      {UInt32, "-0", 1004, 0},
      {UInt32, "5000000000", 1004, 0},
      {Int32, "5000000000", 1003, 0},
      {Int32, "2147483648", 1003, 0},
      {Int32, "-2147483648", 0, -2147483648},
  };
  for (const auto& [type, text, error, value] : cases) {
    const Result stored = Stored(text, Make_Item_Desc(type));
    EXPECT_EQ(stored.first, error) << text;
    EXPECT_EQ(Load_Integer(stored.second, type), value) << text;
  }
}

TEST(TextToValue, FitsNumbersToTheirItems) {
  const ItemDesc amount = Unsigned_Decimal(3, 2);
  const ItemDesc balance = Make_Decimal_Desc(3, 2);
  // Numbers stand at the right, and a signed item keeps its first position for the sign. Too many
  // digits give 1007 but still store the lowest ones, so 12345.678 leaves 345.67; errors 1001 and
  // 1002 leave zero bytes. A value that becomes zero loses its sign. The zero placeholder puts one
  // 0 in the units position, also when the item is blank for zero.
  const struct {
    const char* text;
    ItemDesc item;
    Result expected;
  } cases[] = {
      {" +005.1 ", amount, {0, "  5.10"}},
      {"", amount, {0, "  0.00"}},
      {"0", Unsigned_Decimal(3, 0), {0, "   "}},
      {"0.5", Unsigned_Decimal(0, 2), {0, ".50"}},
      {"12345.678", amount, {1007, "345.67"}},
      {"-0.00", amount, {1002, std::string(6, '\0')}},
      {"1,5", amount, {1001, std::string(6, '\0')}},
      {"-5", balance, {0, "-  5.00"}},
      {"-0.001", balance, {0, "   0.00"}},
      {"-5", Shown(balance, kDisplayLeft), {0, "-5.00  "}},
      {"5", Shown(balance, kDisplayCentred), {0, " 5.00  "}},
      {"0", Shown(amount, kDisplayBlankWhenZero), {0, "      "}},
      {"0", Shown(amount, kDisplayBlankWhenZero | kDisplayZeroPlaceholder), {0, "  0   "}},
      {"0", Shown(Unsigned_Decimal(3, 0), kDisplayZeroPlaceholder), {0, "  0"}},
  };
  for (const auto& [text, item, expected] : cases) EXPECT_EQ(Stored(text, item), expected) << text;
}

TEST(TextToValue, ACarryOrASignNeverCostsDecimals) {
  Set_Rounding(true);
  EXPECT_EQ(Stored("12345.678", Unsigned_Decimal(3, 2)), Result(1007, "345.68"));
  // Rounding makes 1000.00, and the fourth digit is lost, not a decimal. The signed item below
  // also drops its minus, since only zeros remain.
  EXPECT_EQ(Stored("999.995", Unsigned_Decimal(3, 2)), Result(1007, "000.00"));
  EXPECT_EQ(Stored("-999.995", Make_Decimal_Desc(3, 2)), Result(1007, " 000.00"));
  Set_Rounding(false);

  ItemDesc withoutSignPosition = Unsigned_Decimal(3, 2);
  // The assignment replaces all the flags, so the item takes a negative number but keeps its six
  // characters. The sign then uses up a digit position: -23.45 just fits, and -123.45 loses its 1
  // and reports 1007.
  withoutSignPosition.typeFlags = kTypeDimensioned;
  EXPECT_EQ(Stored("-23.45", withoutSignPosition), Result(0, "-23.45"));
  EXPECT_EQ(Stored("-123.45", withoutSignPosition), Result(1007, "-23.45"));
}

TEST(TextToValue, AnImpliedPointIsNotStoredAndComesBackOnce) {
  const ItemDesc price = With_Implied_Point(Make_Decimal_Desc(3, 2));
  // The item holds a sign and five digits, so 1.50 is stored as 150. Reading it back puts the
  // point two digits from the right; the raw form keeps the inner blanks.
  EXPECT_EQ(Stored("-1.5", price), Result(0, "-  150"));
  EXPECT_EQ(Value_To_Text_Raw("-  150", price), "-  1.50");
  EXPECT_EQ(Value_To_Text("12345", With_Implied_Point(Unsigned_Decimal(3, 2))), "123.45");
  const ItemDesc leftAligned = Shown(price, kDisplayLeft);
  // A left-aligned number has to find its point from the end of its digits, not from a fixed
  // column.
  EXPECT_EQ(Value_To_Text(Stored("1.5", leftAligned).second, leftAligned), "1.5");
}

TEST(TextToValue, ChecksAndAlignsTextsDatesAndTimes) {
  const ItemDesc text = Make_Item_Desc(Text, 5);
  // Texts lose their outer blanks and are filled with zero bytes. One that is too long is cut
  // without an error. When aligned, the left is filled with blanks and a centred text still ends
  // in zero bytes.
  EXPECT_EQ(Stored(" ab ", text), Result(0, "ab\0\0\0"s));
  EXPECT_EQ(Stored("abcdefg", text), Result(0, "abcde"));
  EXPECT_EQ(Stored(" ab ", Shown(text, kDisplayKeepBlanks)), Result(0, " ab \0"s));
  EXPECT_EQ(Stored("ab", Shown(text, kDisplayRight)), Result(0, "   ab"));
  EXPECT_EQ(Stored("ab", Shown(text, kDisplayCentred)), Result(0, " ab\0\0"s));
  // An alphabetic item takes the apostrophe that Is_Word_Text refuses, but no digits.
  EXPECT_EQ(Stored("O'Brien-Núñez"_ansi, Make_Item_Desc(Alphabetic, 20)).first, 0);
  EXPECT_EQ(Stored("R2D2", Make_Item_Desc(Alphabetic, 20)).first, 1006);

  EXPECT_EQ(Stored("", Make_Item_Desc(Date)), Result(0, std::string(8, '\0')));
  EXPECT_EQ(Stored("20230229", Make_Item_Desc(Date)).first, 1008);
  // Hours are accepted up to 99, as for durations, while 60 minutes are refused.
  EXPECT_EQ(Stored("995959", Make_Item_Desc(Time)), Result(0, "995959"));
  EXPECT_EQ(Stored("126000", Make_Item_Desc(Time)).first, 1009);
}

TEST(ValueToText, ShowsBinaryNumbers) {
  // A double shows ten significant digits and no zero before the point. Leading zeros after the
  // point do not count, so 0.00125 takes twelve places. Rounding 9.99999999999 adds a digit in
  // front, and one decimal goes so that ten remain. In 123456789012 the digits past the tenth
  // become zeros.
  const std::pair<double, const char*> doubles[] = {
      {0.5, ".5000000000"},           {0, ".0000000000"},
      {-12.25, "-12.25000000"},       {0.00125, ".001250000000"},
      {9.99999999999, "10.00000000"}, {123456789012.0, "123456789000."}};
  for (const auto& [number, text] : doubles) {
    EXPECT_EQ(Value_To_Text(Bytes_Of(number), Make_Item_Desc(Double)), text);
  }
  EXPECT_EQ(Value_To_Text(Bytes_Of(1.1F), Make_Item_Desc(Float)), "1.10000");

  const ItemDesc count = Make_Item_Desc(Int32);
  EXPECT_EQ(Value_To_Text(Bytes_Of(-100), count), "-100");
  // A binary zero shows as nothing, and only the raw form or the placeholder brings the 0 out.
  EXPECT_EQ(Value_To_Text(Bytes_Of(0), count), "");
  EXPECT_EQ(Value_To_Text_Raw(Bytes_Of(0), count), "0");
  EXPECT_EQ(Value_To_Plain_Text(Bytes_Of(0), Shown(count, kDisplayZeroPlaceholder)), "0");
}

// An integer with only some of its bytes has no number, and so no text; one with none is zero.
TEST(ValueToText, AnIntegerCutShortHasNoText) {
  const ItemDesc count = Make_Item_Desc(Int32);
  const std::string cut = Bytes_Of(70000).substr(0, 2);
  // The old content shows that a failed conversion clears the text and does not leave it standing.
  std::string text = "antes";
  EXPECT_EQ(Value_To_Text(cut, count, text), RuntimeError::IntegerWithoutText);
  EXPECT_EQ(text, "");
  EXPECT_EQ(Value_To_Text(cut, count), "");
  EXPECT_EQ(Converted(cut, count, Make_Item_Desc(Text, 8)), Result(1000, std::string(8, '\0')));
  EXPECT_EQ(Converted(cut, count, Make_Decimal_Desc(9, 0)).first, 1000);
  // Between two integers no text is made, so the cut value raises no error here.
  EXPECT_EQ(Converted(cut, count, Make_Item_Desc(Int16)).first, 0);

  EXPECT_EQ(Value_To_Text(Bytes_Of(70000), count, text), RuntimeError::None);
  EXPECT_EQ(text, "70000");
  EXPECT_EQ(Value_To_Text("", count, text), RuntimeError::None);
  EXPECT_EQ(text, "");
}

TEST(ConvertValue, GoesThroughTextExceptForShortCuts) {
  const ItemDesc real = Make_Item_Desc(Double);
  const ItemDesc text = Make_Item_Desc(Text, 8);
  // Integers are copied by their low bytes with no range check: 70000 - 65536 = 4464. The same
  // number given as text would be refused with 1004.
  EXPECT_EQ(Converted(Bytes_Of(70000), Make_Item_Desc(Int32), Make_Item_Desc(UInt16)),
            Result(0, Bytes_Of<std::uint16_t>(4464)));
  // A double goes through its text even into another double, so only ten digits of a third
  // survive.
  EXPECT_EQ(Converted(Bytes_Of(1.0 / 3), real, real), Result(0, Bytes_Of(0.3333333333)));
  EXPECT_EQ(Converted("-  2.50", Make_Decimal_Desc(3, 2), real), Result(0, Bytes_Of(-2.5)));
  EXPECT_EQ(Converted("-  2.50", Make_Decimal_Desc(3, 2), text), Result(0, "-2.5\0\0\0\0"s));
  // A number is read as far as it goes and the rest is ignored. A word that merely begins like
  // "nan" gives zero and not the special value.
  EXPECT_EQ(Converted("+1.5e2x", text, real), Result(0, Bytes_Of(150.0)));
  EXPECT_EQ(Converted("nancy", text, real), Result(0, Bytes_Of(0.0)));
  EXPECT_EQ(Converted(" a\0b "s, text, Shown(text, kDisplayBinaryText)),
            Result(0, " a\0b \0\0\0"s));
  // This pair is copied without the check that a date given as text goes through.
  EXPECT_EQ(Converted("99999999", Make_Item_Desc(DateTimeCode, 8), Make_Item_Desc(Date)),
            Result(0, "99999999"));
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Converted(Bytes_Of(infinity), real, Make_Decimal_Desc(3, 2)).first, 1001);
}

// A binary integer into a numeric text takes a short cut, which must store what its text would.
TEST(ConvertValue, AnIntegerIsStoredAsItsTextWouldBe) {
  // The layouts range from too narrow to wide enough, with and without a sign position, and
  // include items where the short cut has to reproduce alignment, zero handling or an implied
  // point.
  const ItemDesc items[] = {
      Unsigned_Decimal(10, 0),
      Unsigned_Decimal(3, 0),
      Make_Decimal_Desc(9, 4),
      Make_Decimal_Desc(2, 2),
      Make_Decimal_Desc(18, 0),
      Unsigned_Decimal(0, 2),
      Shown(Make_Decimal_Desc(5, 2), kDisplayLeft),
      Shown(Unsigned_Decimal(5, 0), kDisplayBlankWhenZero | kDisplayZeroPlaceholder),
      With_Implied_Point(Make_Decimal_Desc(5, 2)),
  };
  // These are the limits of the types and the step from 999 to 1000, where an item of three digits
  // overflows.
  const std::pair<std::int64_t, ValueType> numbers[] = {{0, Int32},
                                                        {7, Int32},
                                                        {-7, Int32},
                                                        {100, Int32},
                                                        {999, Int32},
                                                        {1000, Int32},
                                                        {-1000, Int16},
                                                        {2147483647, Int32},
                                                        {-2147483648LL, Int32},
                                                        {4294967295LL, UInt32},
                                                        {255, Byte},
                                                        {65535, UInt16}};
  // Rounding is fixed because both ways of storing depend on the same shared setting.
  Set_Rounding(false);
  for (const ItemDesc& item : items) {
    for (const auto& [number, type] : numbers) {
      std::string bytes(Type_Size(type), '\0');
      Store_Integer(bytes, number, type);
      // Error number and bytes must both agree, so a number that does not fit has to fail in the
      // same way on either path.
      EXPECT_EQ(Converted(bytes, Make_Item_Desc(type), item), Stored(std::to_string(number), item))
          << number << " into " << int{item.digits} << "." << int{item.decimals};
    }
  }
}

TEST(DisplayText, AlignsAndHidesZeros) {
  // Three places are spare, one on the left and two on the right. The fill character goes only to
  // the right; the left gets blanks.
  EXPECT_EQ(Align_Text("ab", 5, Alignment::Centre, {.fill = '*'}), " ab**");
  EXPECT_EQ(Align_Text(" ab ", 5, Alignment::Right, {.trim = true}), "   ab");
  EXPECT_EQ(Align_Text("ab", 5, Alignment::Centre, {.padLeft = false}), "ab  ");
  // A text that is too long loses its end, even when it is aligned to the right.
  EXPECT_EQ(Align_Text("abc", 2, Alignment::Right), "ab");

  std::string text = "00/00/00";
  // Separators do not keep a text from counting as zero. It is replaced by blanks of the given
  // width, and the placeholder then rebuilds it at the item's six characters with the 0 in the
  // units position.
  Blank_Zero_Text(text, Unsigned_Decimal(3, 2), 4);
  EXPECT_EQ(text, "    ");
  Zero_Placeholder_Text(text, Unsigned_Decimal(3, 2));
  EXPECT_EQ(text, "  0   ");
}

TEST(RecordText, PacksAndUnpacks) {
  const ItemDesc fields[] = {{.type = Text, .offset = 2, .length = 4},
                             {.type = Int16, .offset = 6, .length = 2},
                             {.type = Text, .offset = 8, .length = 3}};
  const PackedLayout layout{.fields = fields, .headerLength = 2, .separator = '|'};
  // The Int16 holds the bytes '|' and zero, so the separator occurs inside a value.
  const std::string record = "HDab\0\0|\0xyz"s;
  const std::string packed = Pack_Record_Text(record, layout);
  // A text is written without its trailing zero bytes, and the separator marks its end. A binary
  // field is written in full and read by its length, so the '|' inside it does not split the
  // record.
  EXPECT_EQ(packed, "HDab||\0|xyz|"s);

  // The tildes show that unpacking writes every byte, including the zero bytes that packing left
  // out.
  std::string unpacked(record.size(), '~');
  EXPECT_EQ(Unpack_Record_Text(unpacked, packed, layout), RuntimeError::None);
  EXPECT_EQ(unpacked, record);
  // The Int16 has only one of its two bytes here, which gives 1010. Five characters for the text
  // of four, in the last case, give 1011.
  EXPECT_EQ(Number_Of(Unpack_Record_Text(unpacked, "HDab|1", layout)), 1010);
  EXPECT_EQ(Number_Of(Unpack_Record_Text(unpacked, "HDabcdefgh|", layout)), 1010);
  EXPECT_EQ(Number_Of(Unpack_Record_Text(unpacked, "HDabcde|", layout)), 1011);

  std::string bits;
  EXPECT_FALSE(Bytes_To_Bit_Text(bits, "\x01\x82"));
  // Each byte is written with its lowest bit first: 0x01 gives 10000000 and 0x82 gives 01000001.
  EXPECT_EQ(bits, "1000000001000001");
}

}  // namespace
}  // namespace kiv::test
