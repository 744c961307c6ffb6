/*
 * Checks the text rules for handing cells, formulas, sheet names and file names to the suite, by
 * calling the functions directly with no suite running.
 */
#include "qzcalc/calc_texts.h"

#include <gmock/gmock.h>

#include "platform/code_page.h"

namespace kiv::qzcalc {
namespace {

using testing::ElementsAre;

TEST(CalcTexts, AValueIsANumberOnlyWhenAllOfItIs) {
  for (const auto& [text, number] : std::map<std::string, double>{
           {"0", 0}, {"0.75", 0.75}, {" '123", 123}, {"-1,234.50", -1234.5}, {"+.5", 0.5}}) {
    const CellValue value = Classify_Value(text);
    // The one case below -1000 is also the one with a thousands comma, so the comparison picks out
    // the grouped kind.
    EXPECT_EQ(value.kind, number < -1000 ? VALUE_GROUPED_NUMBER : VALUE_NUMBER) << text;
    EXPECT_EQ(value.number, number);
  }
  // Commas must separate groups of three after a first group of at most three digits, and a
  // leading zero before other digits makes the value text.
  for (const char* text : {"", "-", ".", "007", "12,5", ",500", "1234,567", "1.234,567", "1.2.3",
                           "1..2", "2024-01-31", "1e5", "=SUM(A1,B1)"}) {
    EXPECT_EQ(Classify_Value(text).kind, VALUE_TEXT) << text;
  }
  EXPECT_EQ(Classify_Value("=DATE(2024,1,31)").kind, VALUE_FORMULA);
}

TEST(CalcTexts, FormulasAndFormatsKeepTheirLiterals) {
  // Commas between arguments become semicolons, while those inside either kind of quotes stay.
  EXPECT_EQ(Suite_Formula(R"(+IF(A1,"a,'b",'c,d'.A1))"), R"(=+IF(A1;"a,'b";'c,d'.A1))");
  std::string format = "dd/mm/yyyy \"day\" am/pm";
  EXPECT_TRUE(Map_Date_Letters(format, true));
  EXPECT_EQ(format, "DD/MM/AAAA \"day\" am/pm");
  format = "General;[Red]0";
  EXPECT_FALSE(Map_Date_Letters(format, false));
}

TEST(CalcTexts, SheetNamesAreSanitizedAndUnique) {
  // Digits turn into underscores, so both years give the same name and the second gets "_2".
  EXPECT_THAT(New_Sheet_Names("Año 2023;;Año 2024"_ansi, {"Sheet1"}),
              ElementsAre("Ano ____", "Sheet1_2", "Ano _____2"));
  EXPECT_THAT(New_Sheet_Names("1er;Total", {}), ElementsAre());
}

TEST(CalcTexts, TheSavePathEndsInTheSuitesExtension) {
  // A known spreadsheet extension is replaced, in either case; others such as ".v2" are kept and
  // followed by ".ods".
  for (const auto& [given, saved] :
       std::map<std::string, std::string>{{"x.XLSX", "x.ods"},
                                          {"a.xls.d\\x", "a.xls.d/x.ods"},
                                          {"y.ODS", "y.ODS"},
                                          {"z.v2", "z.v2.ods"}}) {
    EXPECT_EQ(Build_Calc_Save_Path(given), fs::absolute(saved));
  }
}

}  // namespace
}  // namespace kiv::qzcalc
