/*
 * Checks how Round_Decimal_Text shortens a number's text in place and reports lost leading digits.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "qz/values/number_text.h"

namespace kiv::test {
namespace {

std::pair<bool, std::string> Fitted(std::string text, std::size_t width, std::size_t decimals) {
  const bool cut = Round_Decimal_Text(text, width, decimals);
  return {cut, text};
}

TEST(NumberFit, AWholeNumberTooLongKeepsItsLastDigitsAndNoDecimals) {
  using Fit = std::pair<bool, std::string>;
  // The width counts whole digits only: 345 still gains ".00" at width 3, while the cut 12345
  // gains no decimals.
  EXPECT_EQ(Fitted("12345", 3, 0), Fit(true, "345"));
  EXPECT_EQ(Fitted("12345", 3, 2), Fit(true, "345"));
  EXPECT_EQ(Fitted("345", 3, 2), Fit(false, "345.00"));
  EXPECT_EQ(Fitted("12345.678", 3, 2), Fit(true, "345.67"));
}

}  // namespace
}  // namespace kiv::test
