/*
 * Checks how report text becomes spreadsheet content: numbers and dates turn into a plain value
 * and a format item such as P(#,##0), formats pass between the invariant and the regional
 * notation, and cell addresses are written, completed and parsed. The number and date functions
 * rewrite the text they are given and return the format, so the tests join both into one string.
 */
#include "rz/export_queue/cell_values.h"

#include <gmock/gmock.h>

#include "qz/base/language.h"
#include "rz/export_queue/format/cell_address.h"
#include "rz/export_queue/format/number_formats.h"
#include "support/scratch.h"

namespace kiv {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(ExportValues, NumbersBecomePlainWithAFormat) {
  for (auto [text, expected] : Cases{
           {"1,234.50", "1234.50 P(#,##0.00)"},
           {"12,5", "12.5 P(#,##0.0)"},
           {"1500", "1500 P(###0)"},
           {" - 1'234'567", "-1234567 P(#,##0)"},
           {"12.50-", "-12.50 P(###0.00)"},
           {"1,500 ", "1500 P(#,##0)"},
           {"1,500-", "-1500 P(#,##0)"},
           {".5", ".5 P(###0.0)"},
       }) {
    ASSERT_TRUE(XL_Is_Number(text)) << text;
    // This is a statement of its own because the call changes text, and the operands of + have no
    // fixed order of evaluation.
    const std::string format = XL_Number_Format(text);
    EXPECT_EQ(text + " " + format, expected);
  }
  for (const char* text : {"", "-", ".", ",5", "1,23,456", "1.2.3", "12a", "1--", "2024-01-31"}) {
    EXPECT_FALSE(XL_Is_Number(text)) << text;
  }
}

TEST(ExportValues, DatesBecomeSerialsWithAFormat) {
  test::Set_Variable("LC_ALL", "C");
  XL_Read_Regional_Settings();
  Set_Language(Language::Spanish);
  const auto read = [](std::string text, const XlDateReading& reading) {
    const std::string format = XL_Date_Value(text, reading).value_or("none");
    return text + " " + format;
  };
  EXPECT_EQ(read("05/03/2020", {.monthFirst = true}), "43954 P(mm/dd/yyyy)");
  EXPECT_EQ(read("05/03/2020", {}), "43895 P(dd/mm/yyyy)");
  // Two-digit years turn at 50: here 50 is 2050, serial 54789, while 51 on the next line is 1951,
  // serial 18629.
  EXPECT_EQ(read("01-ENE-50", {.locale = {.spanish = true}}), "54789 P(dd/mmm/aa)");
  EXPECT_EQ(read("01-01-51", {.locale = {DateOrder::YearMonthDay}}), "18629 P(yy/mm/dd)");
  for (const std::string text : {"31/02/2020", "01/13/2020", "01/01/0000", "00/00/00", "01-Jan-20",
                                 "01/01-20", "1/1/2020"}) {
    EXPECT_EQ(read(text, {}), text + " none");
  }
}

TEST(ExportFormats, TravelInRegionalFormAndComeBack) {
  const UserLocale spain{.name = "es_ES", .decimalSeparator = ',', .thousandsSeparator = '.'};
  for (const auto& [invariant, regional] : Cases{
           {"#,##0.00", "#.##0,00"},
           {"0.000;-0.000", "0,000;-0,000"},
           {"#,#0.00", "#,#0.00"},
           {"0.00%", "0.00%"},
           {"dd.mm.yyyy", "dd.mm.aaaa"},
           {"General", "General"},
           {"[Cyan]yy \"day\" \\y h AM/PM", "[Cyan]aa \"day\" \\y h AM/PM"},
       }) {
    // Year letters change between yy and aa, but a y in quotes or after a backslash stays as it
    // is.
    EXPECT_EQ(Regional_Format(invariant, spain), regional);
    EXPECT_EQ(Invariant_Format(regional, spain), invariant);
  }
}

TEST(ExportAddresses, AreWrittenCompletedAndRead) {
  // A zero leaves out its half of the address. Columns count from 1, so 26 + 26 * 26 = 702 is ZZ
  // and 703 is AAA.
  EXPECT_EQ(Cell_Address({3, 702}) + Cell_Address({0, 703}) + Cell_Address({5, 0}), "ZZ3AAA5");
  for (const auto& [given, whole] :
       Cases{{"C", "C1"}, {"5", "A5"}, {"", "A1"}, {"B:D9", "B1:D9"}}) {
    EXPECT_EQ(Complete_Address(given), whole);
  }
  // Rows come before columns, and the corners are put in order: AB is 26 + 2 = 28 and C is 3, so
  // the area runs from column 3 to column 28.
  EXPECT_EQ(Parse_Address("AB2:C9"), (SheetArea{{2, 3}, {9, 28}}));
  for (const char* bad : {"", "C", "A0", "A1:", "A1B", "A99999999999", "AAAAAAAAAA1"}) {
    EXPECT_FALSE(Parse_Address(bad)) << bad;
  }
}

}  // namespace
}  // namespace kiv
