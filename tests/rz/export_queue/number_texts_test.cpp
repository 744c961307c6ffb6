#include <gmock/gmock.h>

#include "rz/export_queue/cell_values.h"
#include "support/scratch.h"

namespace kiv {
namespace {

// A comma after a whole part of zeros cannot stand between thousands.
TEST(ExportNumberTexts, AFractionWrittenWithACommaKeepsItsValue) {
  for (auto [text, expected] : std::vector<std::pair<std::string, std::string>>{
           {"0,123", "0.123 P(#,##0.000)"},
           {"-0,500", "-0.500 P(#,##0.000)"},
           {" 00,125-", "-00.125 P(#,##0.000)"},
           {"0,5", "0.5 P(#,##0.0)"},
           {"10,500", "10500 P(#,##0)"},
           {"0,123,456", "0123456 P(#,##0)"},
       }) {
    ASSERT_TRUE(XL_Is_Number(text)) << text;
    const std::string format = XL_Number_Format(text);
    EXPECT_EQ(text + " " + format, expected);
  }
}

// Conventions that cannot be read leave the invariant ones, not separators of nothing.
TEST(ExportNumberTexts, KeepTheirSeparatorsWhenTheUsersCannotBeRead) {
  test::Set_Variable("LC_ALL", "xx_NOWHERE.UTF-8");
  EXPECT_FALSE(XL_Read_Regional_Settings());
  EXPECT_EQ(XL_Localize_Format("#,##0.00"), "#,##0.00");
  test::Set_Variable("LC_ALL", "C");
  EXPECT_TRUE(XL_Read_Regional_Settings());
}

}  // namespace
}  // namespace kiv
