/*
 * Takes decimals from text or stored bytes through arithmetic and back to text or to a stored
 * item. Number parses a string and Text_Of returns the text with its error number, so cases can be
 * written as plain strings. The arithmetic functions take the right operand first and write the
 * result over the second argument. Digit limits and the rounding switch are settings that outlive
 * a test, so the fixture puts them back after each one.
 */
#include "qz/values/decimal.h"

#include <gtest/gtest.h>

#include <random>

#include "qz/values/number_text.h"
#include "value_testing.h"

namespace kiv::test {
namespace {

class Decimals : public testing::Test {
  void TearDown() override {
    Decimal_Configure(18, 4);
    Set_Rounding(false);
  }
};

Decimal Number(std::string_view text) {
  Decimal number;
  EXPECT_EQ(Decimal_From_Text(text, number), DecimalParse::Ok) << text;
  return number;
}

Result Text_Of(const Decimal& number, const DecimalFormat& format) {
  std::string text;
  const RuntimeError error = Decimal_To_Text(number, format, text);
  return {Number_Of(error), text};
}

TEST_F(Decimals, Parse) {
  // Empty text parses as zero, and a negative zero compares equal to it.
  EXPECT_EQ(Decimal_Compare(Number("-0.00"), Number("")), 0);
  // A second point takes the place of a zero digit, so 1.2.3 reads as 1.203.
  EXPECT_EQ(Decimal_Compare(Number("1.2.3"), Number("1.203")), 0);
  // Blanks around the sign are skipped, and digits past the fourth decimal are dropped, not
  // rounded.
  EXPECT_EQ(Decimal_Compare(Number(" - 1.56789"), Number("-1.5678")), 0);

  Decimal number;
  EXPECT_EQ(Decimal_From_Text("12 ", number), DecimalParse::NotANumber);
  EXPECT_EQ(Decimal_From_Text("1.5x", number), DecimalParse::NotANumber);
  // Leading zeros count towards the 18 digits, so even the value 1 is refused when written this
  // long.
  EXPECT_EQ(Decimal_From_Text("0000000000000000001", number), DecimalParse::TooManyDigits);
  // A refused configuration leaves the earlier limits in force.
  EXPECT_FALSE(Decimal_Configure(29, 4));
  EXPECT_EQ(Decimal_Max_Digits(), 18);
}

TEST_F(Decimals, ReadStoredValuesOfEveryNumericKind) {
  // Five spellings of -12: padded on the right, without its point (1200 with two implied
  // decimals), ended early by a NUL byte, as a binary integer, and as a double whose fifth decimal
  // is lost.
  const std::pair<std::string, ItemDesc> values[] = {
      {"-12.00 ", Shown(Make_Decimal_Desc(3, 2), kDisplayLeft)},
      {"- 1200", With_Implied_Point(Make_Decimal_Desc(3, 2))},
      {std::string("-12\0junk", 7), Make_Decimal_Desc(3, 2)},
      {Bytes_Of<std::int16_t>(-12), Make_Item_Desc(ValueType::Int16)},
      {Bytes_Of(-12.00001), Make_Item_Desc(ValueType::Double)}};
  for (const auto& [value, item] : values) {
    Decimal number;
    ASSERT_EQ(Decimal_From_Value(value, item, number), DecimalParse::Ok) << value;
    EXPECT_EQ(Decimal_Compare(number, Number("-12")), 0) << value;
  }
}

TEST_F(Decimals, Format) {
  EXPECT_EQ(Text_Of(Number("123.45"), {10, 2}), Result(0, "    123.45"));
  // Text output rounds half up although this test never turns the rounding switch on. The sign
  // stands in the first column, ahead of the padding.
  EXPECT_EQ(Text_Of(Number("-1.565"), {7, 2}), Result(0, "-  1.57"));
  EXPECT_EQ(Text_Of(Number("-.5"), {.width = 9, .decimals = 3, .leftJustify = true}),
            Result(0, "-0.500"));
  EXPECT_EQ(Text_Of(Number("7"), {.width = 3, .showPlus = true}), Result(0, "+ 7"));
  EXPECT_EQ(Text_Of(Number("0"), {.width = 3, .showPlus = true}), Result(0, "  0"));
}

TEST_F(Decimals, ReportDigitsThatDoNotFit) {
  // The last five digits, 00005, are kept and their leading zeros are blanked.
  EXPECT_EQ(Text_Of(Number("100005"), {5, 0}), Result(1007, "    5"));
  EXPECT_EQ(Text_Of(Number("-100"), {3, 0}).first, 1007);

  ASSERT_TRUE(Decimal_Configure(4, 2));
  // Rounded to one decimal this becomes 10000.0, five whole digits where four are configured,
  // which is a different error from a narrow width.
  EXPECT_EQ(Text_Of(Number("9999.99"), {6, 1}).first, 3092);
  Decimal sum = Number("9999");
  // The failed sum 10001 stays marked as overflowed: it prints a question mark and then its last
  // four digits, 0001, with the zeros blanked.
  EXPECT_FALSE(Decimal_Add(Number("2"), sum));
  EXPECT_EQ(Text_Of(sum, {5, 0}), Result(3092, "?   1"));

  ASSERT_TRUE(Decimal_Configure(3, 2));
  Decimal product = Number("999");
  // Unlike the sum above, 1998 is accepted here despite the limit of three digits; the overflow is
  // reported only when the product is written out.
  ASSERT_TRUE(Decimal_Multiply(Number("2"), product));
  std::string value(3, ' ');
  EXPECT_EQ(Text_Of(product, {3, 0}).first, 3092);
  EXPECT_EQ(Number_Of(Decimal_To_Value(value, product, 0, Unsigned_Decimal(3, 0))), 3092);
}

TEST_F(Decimals, QuotientsAreExactAndRoundFromTheirGuardDigits) {
  Decimal quotient = Number("10");
  ASSERT_TRUE(Decimal_Divide(Number("4"), quotient));
  EXPECT_EQ(Decimal_Compare(quotient, Number("2.5")), 0);

  quotient = Number("2");
  ASSERT_TRUE(Decimal_Divide(Number("3"), quotient));
  // Digits beyond the eighth decimal take part in rounding, but the next check shows them printed
  // as zeros.
  EXPECT_EQ(Text_Of(quotient, {10, 8}).second, "0.66666667");
  EXPECT_EQ(Text_Of(quotient, {12, 10}).second, "0.6666666600");

  // Zero divisors are refused, and the left operand reads as zero afterwards.
  EXPECT_FALSE(Decimal_Remainder(Number("0"), quotient));
  EXPECT_FALSE(Decimal_Divide(Number("0.0"), quotient));
  EXPECT_FALSE(Decimal_Is_Nonzero(quotient));
}

// Compares two routes into each item, directly and through a wide text. The fixed seed repeats the
// same 5000 numbers on every run.
TEST_F(Decimals, StoringDirectlyEqualsStoringThroughText) {
  const ItemDesc items[] = {Unsigned_Decimal(3, 0),
                            Unsigned_Decimal(0, 3),
                            Make_Decimal_Desc(5, 2),
                            Make_Decimal_Desc(13, 4),
                            Make_Decimal_Desc(6, 0),
                            Shown(Make_Decimal_Desc(7, 0), kDisplayLeft),
                            Shown(Make_Decimal_Desc(7, 1), kDisplayBlankWhenZero),
                            With_Implied_Point(Make_Decimal_Desc(4, 4)),
                            Make_Item_Desc(ValueType::Int16),
                            Make_Item_Desc(ValueType::Double),
                            Make_Item_Desc(ValueType::Text, 9)};
  std::mt19937 random(1);
  for (int round = 0; round < 5000; ++round) {
    // The random shift makes short numbers as likely as long ones, so that some fit the narrow
    // items and others overflow them.
    const Decimal number{.magnitude = random() >> (random() % 32),
                         .scale = static_cast<std::uint8_t>(random() % 9),
                         .negative = random() % 3 == 0};
    const int decimals = static_cast<int>(random() % 5);
    Set_Rounding(random() % 2 == 0);
    const ItemDesc working = Make_Decimal_Desc(18, decimals);
    const std::string text = Text_Of(number, {static_cast<int>(working.length), decimals}).second;
    for (const ItemDesc& item : items) {
      // Both routes start from '~' bytes, so a byte that only one of them writes shows up as a
      // difference.
      Result direct{0, std::string(item.length, '~')};
      direct.first = Number_Of(Decimal_To_Value(direct.second, number, decimals, item));
      // Only the way through text can leave the "0" of an amount below one in an integer item.
      Result expected = Converted(text, working, item);
      if (item.type == ValueType::NumericText && expected.first == 0) {
        // Converting the item onto itself removes that zero. After an error this is skipped, and
        // the bytes are compared as first reported.
        expected = Converted(expected.second, item, item);
      }
      ASSERT_EQ(direct, expected) << text << " into item " << &item - items;

      if (item.type != ValueType::NumericText) continue;
      Decimal read;
      ASSERT_EQ(Decimal_From_Value(direct.second, item, read), DecimalParse::Ok);
      ASSERT_EQ(Decimal_Compare(read, Number(Value_To_Text(direct.second, item))), 0) << text;
    }
  }
}

}  // namespace
}  // namespace kiv::test
