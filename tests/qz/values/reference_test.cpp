// Decimal arithmetic and the calendar against Python's, which were written independently.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "qz/values/dates.h"
#include "qz/values/decimal.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv::test {
namespace {

// A failed script is recorded without stopping the test, so the callers check that cases really
// arrived.
std::istringstream Reference_Cases(const std::string& kind) {
  const fs::path script = Source_Directory() / "tests/qz/values/reference_cases.py";
  const Outcome outcome = Run_Command({.program = "python3", .arguments = {script.string(), kind}});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  return std::istringstream(outcome.output);
}

// The left operand is a copy because the operation writes its result there. A refused operation
// and a result that cannot be written both read as "fails"; an unlisted symbol throws.
std::string Result_Text(Decimal left, char symbol, const Decimal& right, int decimals) {
  static const std::map<char, bool (*)(const Decimal&, Decimal&)> kOperations = {
      {'+', Decimal_Add},
      {'-', Decimal_Subtract},
      {'*', Decimal_Multiply},
      {'/', Decimal_Divide},
      {'%', Decimal_Remainder}};
  std::string text;
  const DecimalFormat format{.width = 80, .decimals = decimals, .leftJustify = true};
  if (!kOperations.at(symbol)(right, left) ||
      Decimal_To_Text(left, format, text) != RuntimeError::None) {
    return "fails";
  }
  // A text of only a minus, zeros and a point loses its sign, so -0.00 compares as 0.00.
  const bool negativeZero = text.starts_with('-') && text.find_first_not_of("-0.") == text.npos;
  return text.substr(negativeZero ? 1 : 0);
}

TEST(AgainstPython, DecimalArithmetic) {
  std::istringstream cases = Reference_Cases("decimals");
  int count = 0;
  for (std::string line; std::getline(cases, line); ++count) {
    int digits = 0, decimals = 0, shown = 0, order = 0;
    std::string leftText, rightText, expected;
    char symbol = 0;
    std::istringstream(line) >> digits >> decimals >> leftText >> symbol >> rightText >> shown >>
        expected >> order;

    Decimal left;
    Decimal right;
    // Each case brings its own limits, which must be set before its operands are parsed.
    ASSERT_TRUE(Decimal_Configure(digits, decimals));
    ASSERT_EQ(Decimal_From_Text(leftText, left), DecimalParse::Ok) << line;
    ASSERT_EQ(Decimal_From_Text(rightText, right), DecimalParse::Ok) << line;
    ASSERT_EQ(Result_Text(left, symbol, right, shown), expected) << line;
    // The left operand is still unchanged here, since Result_Text worked on a copy.
    ASSERT_EQ(Decimal_Compare(left, right), order) << line;
  }
  // An empty reference output would otherwise pass without checking anything.
  EXPECT_GT(count, 0);
  Decimal_Configure(18, 4);
}

TEST(AgainstPython, DayNumbersAndWeekdays) {
  std::istringstream cases = Reference_Cases("dates");
  std::string date;
  int dayNumber = 0;
  int weekday = 0;
  while (cases >> date >> dayNumber >> weekday) {
    std::string back;
    ASSERT_EQ(Date_To_Day_Number(date), dayNumber) << date;
    ASSERT_EQ(Date_From_Day_Number(back, dayNumber), DateStatus::Ok) << date;
    ASSERT_EQ(back, date);
    ASSERT_EQ(Day_Of_Week(date), weekday) << date;
  }
  // The read that ends the loop leaves the last date in place, so this proves that the cases ran
  // through to year 9999.
  EXPECT_EQ(Date_Year(date), 9999);
}

}  // namespace
}  // namespace kiv::test
