/*
 * Formats values with edit pictures and compares the exact characters, blanks included.
 * Expect_Shown runs a table of picture, value and expected text, and requires each formatting to
 * succeed. Faulty pictures go to the compiler directly and are matched by error number.
 * Separators, currency, language and the date variable are settings outside the picture, so the
 * order in which a test changes them matters.
 */
#include "qz/values/edit_picture.h"

#include <gtest/gtest.h>

#include "qz/base/language.h"
#include "support/scratch.h"

namespace kiv::test {
namespace {

struct Case {
  const char* picture;
  const char* value;
  const char* shown;
};

void Expect_Shown(std::initializer_list<Case> cases) {
  for (const auto& [picture, value, shown] : cases) {
    std::string out;
    EXPECT_EQ(Format_With_Picture(value, picture, out), RuntimeError::None) << picture;
    EXPECT_EQ(out, shown) << picture << " with " << value;
  }
}

// A 9 blanks leading zeros together with their separators, while a 0 prints zeros from its place
// onwards. A value too long for 999 shows nines, but one too long for asterisks keeps its last
// digits.
TEST(EditPicture, PlacesDigits) {
  Expect_Shown({{"9,999.99", "1234.5", "1,234.50"},
                {"9,999.99", "5", "    5.00"},
                {"0,000.00", "5", "0,005.00"},
                {"9909", "5", "  05"},
                {"***,***.99", "12.5", "*** *12.50"},
                {"***.00", "", "**0.00"},
                {"999.99", "0", "      "},
                {"999.99", "", "      "},
                {"999.00", "", "   .00"},
                {"999.99", "0.5", "   .50"},
                {"#,###.##", "0.25", "    0.25"},
                {"9(4)", "12", "  12"},
                {"999", "12345", "999"},
                {"*,***", "123456", "3,456"},
                {".99", "0.5", ".50"},
                {"99{ days}", "3", " 3 days"}});
}

// 1.005 must give 1.01, which a binary double would miss. 99.5 rounds to 100, does not fit two
// places and shows as 99.
TEST(EditPicture, RoundsHalfUp) {
  Expect_Shown({{"99.99", "1.005", " 1.01"},
                {"99.99", "9.999", "10.00"},
                {"99", "12.5", "13"},
                {"99.", "12.3", "12."},
                {"99.", "12.7", "13."},
                {"99", "99.5", "99"},
                {"**.**", "1.55", "*1.55"}});
}

// A leading sign moves up to the first digit, a trailing one keeps its place, and CR or DB leaves
// two blanks when it does not apply.
TEST(EditPicture, ShowsSignsAndCurrency) {
  Expect_Shown({{"-999", "-5", "  -5"},
                {"-999", "5", "   5"},
                {"+999", "5", "  +5"},
                {"-9,999", "-  5", "    -5"},
                {"999-", "-5", "  5-"},
                {"999cr", "-5", "  5CR"},
                {"999DB", "5", "  5  "},
                {"(999)", "5", "  5"},
                {"(999)", "-5", "(  5)"},
                {"$9", "5", "S/.5"},
                {"($99)", "-5", "(S/. 5)"}});
}

TEST(EditPicture, KeepsSeparatorsAndCurrencyUntilTheyAreSetAgain) {
  // Pictures are still written with comma and point; only the output changes. Two characters
  // replace the decimal and thousands separators and leave the apostrophe for millions as it was.
  Set_Picture_Separators(",.");
  Set_Picture_Currency("R$");
  Expect_Shown({{"$9'999,999.99", "1234567.8", "R$1'234.567,80"}, {"9.99", "0", "    "}});
  // Put back because the settings persist, and ShowsSignsAndCurrency expects "S/.".
  Set_Picture_Separators(".,'");
  Set_Picture_Currency("S/.");
}

TEST(EditPicture, ShowsTexts) {
  // A character that its place does not accept shows as a question mark, and # places fill from
  // the right.
  Expect_Shown({{"XXX/XXX", "12345", "123/45 "},
                {"AAAA", "a1b", "a?b "},
                {"XX/X", "abcdef", "ab/c"},
                {"##/###", "a-c", "  /a?c"},
                {"*****", "a b", "a*b**"}});
}

TEST(EditPicture, ShowsDatesAndTimes) {
  Set_Language(Language::Spanish);
  Expect_Shown({{"DD/MM/YYYY", "20240131", "31/01/2024"},
                {"dd-mmm-yy", "20240131", "31-Ene-24"},
                {"DD.MMM", "20241331", "31.   "},
                {"DD/MM/YY", "", "  /  /  "},
                {"HHh II:SS", "093005", "09h 30:05"}});
  Set_Language(Language::Portuguese);
  Set_Variable("QZ_DATE_PIC", "USA");
  // The USA setting swaps day and month in the all-numeric picture but leaves DD-MMM in its own
  // order.
  Expect_Shown({{"DD/MM/YYYY", "20240131", "01/31/2024"}, {"DD-MMM", "20240131", "31-Jan"}});
}

TEST(EditPicture, RefusesFaultyPictures) {
  const std::pair<const char*, int> cases[] = {
      {"99$", 4502}, {"9(0)", 4503},   {"(9)9", 4503},  {"9.(2)", 4504}, {"99)", 4505},
      {"A9", 4507},  {"99.9.9", 4508}, {"DD/DD", 4508}, {"-9CR", 4508},  {"9+9", 4509}};
  for (const auto& [picture, error] : cases) {
    CompiledPicture compiled;
    EXPECT_EQ(static_cast<int>(Compile_Edit_Picture(std::nullopt, picture, compiled)), error)
        << picture;
  }
}

}  // namespace
}  // namespace kiv::test
