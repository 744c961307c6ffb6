/*
 * Pins down the text helpers: language choice, rewriting, fixed-width fields, splitting,
 * comparison, numbers, path names and checksums. Most cases are edge cases whose exact result
 * callers may rely on, such as what is cut, which blanks survive and what marks the end of the
 * input. The splitting functions advance a cursor that the caller owns, so their calls are made in
 * sequence. The language and the checksum's start value are shared state, which the tests put back
 * when done.
 */
#include "qz/base/text.h"

#include <gmock/gmock.h>

#include <cmath>

#include "platform/code_page.h"
#include "qz/base/crc32.h"
#include "qz/base/language.h"
#include "qz/base/number_text.h"
#include "qz/base/path_names.h"
#include "qz/base/text_compare.h"
#include "qz/base/text_fields.h"
#include "qz/base/text_tokens.h"

namespace kiv {
namespace {

using namespace std::string_literals;

TEST(Language, ChoosesAndConvertsTheText) {
  EXPECT_EQ(Localized({"año", "year", "ano"}), "year");
  Set_Language(Language::Portuguese);
  // Without a Portuguese text the English one is used.
  EXPECT_EQ(Localized({"año", "year"}), "year");
  Set_Language(Language::Spanish);
  // The chosen text is converted to the single-byte code page, but the argument's bytes go in as
  // they are.
  EXPECT_EQ(Localized_Format({"año {}", "year {}"}, "\xC3\xB1"), "a\xF1o \xC3\xB1");
  Set_Language(Language::English);
}

TEST(Text, Rewrites) {
  EXPECT_EQ(Squeeze_Blanks("\t a   b  \r\n"), "a b");
  EXPECT_EQ(Squeeze_Blanks("\t a   b  \r\n", true), "ab");
  // The ñ gets its capital, á loses its accent and ü stays as it is.
  EXPECT_EQ(Upper_Spanish("año ágü"_ansi), "AÑO AGü"_ansi);
  // A blank starts a word here; a tab or a hyphen does not, so "de" and "rosa" stay small.
  EXPECT_EQ(Capitalize_Words("  JUAN\tde  la-rosa"), "  Juan\tde  La-rosa");
  // In turn: ^^ gives ^, ^n a line feed, ^65 the character A, ^q a plain q, and the lone ^ at the
  // end is dropped.
  EXPECT_EQ(Unescape("a^^^n^65^q^", '^'), "a^\nAq");
  EXPECT_EQ(Text_Hash("a\xFF"), 0xFFFF'FF3D);

  std::string text = "one two";
  // The text sought is the last one, and "two" is there. It is refused because the result would
  // grow from 7 to 9 characters; the bounded form allows 9.
  EXPECT_EQ(Replace_Text(text, "three", "two"), text.npos);
  EXPECT_EQ(Replace_Text_Bounded(text, "three", "two", 9), 4u);
  EXPECT_EQ(text, "one three");
}

TEST(Text, FitsFields) {
  using enum TextAlignment;
  const struct {
    std::string_view text;
    TextAlignment alignment;
    int fill;
    std::string_view field;
    FitResult result = FitResult::Fitted;
  } cases[] = {
      {"  ab ", Centre, '*', "**ab**"},
      {"abc", Centre, '*', "*abc**"},
      {" ab ", Right, -1, "....ab"},
      {" ab", Plain, 0, " ab..."},
      {"     abcdef", Left, ' ', "abcdef"},
      {"abcdefg", Plain, ' ', "abcdef", FitResult::Cut},
      {"ab", TextAlignment{5}, ' ', "......", FitResult::BadAlignment},
  };
  for (const auto& expected : cases) {
    // The dots show which positions were written: fills of 0 and -1 leave the rest of the field
    // alone, and so does a bad alignment. When centring "abc" in 6, the odd blank goes to the
    // right.
    std::string field = "......";
    EXPECT_EQ(Fit_Text(field, expected.text, expected.alignment, expected.fill), expected.result);
    EXPECT_EQ(field, expected.field);
  }
  std::string field = " ab\t ";
  Right_Justify_N(field);
  EXPECT_EQ(field, "   ab");
  Left_Justify_N(field);
  EXPECT_EQ(field, "ab   ");
  // Text that is too long loses its end here, while Right_Align_Text drops the trailing blank and
  // then keeps the last 4 characters.
  EXPECT_EQ(Right_Justify("abcdef", 4), "abcd");
  EXPECT_EQ(Right_Align_Text("abcdef ", 4), "cdef");
}

TEST(Text, Splits) {
  EXPECT_THAT(Split_Text("a;;c;", ';'), testing::ElementsAre("a", "", "c", ""));
  EXPECT_EQ(Get_Token("a;;c", ';', 2), "c");
  // A piece past the end reads the same as an empty piece.
  EXPECT_EQ(Get_Token("a;;c", ';', 3), "");

  std::string_view cursor = R"("a""b,",,y)";
  for (const char* field : {"a\"b,", "", "y"}) EXPECT_EQ(Read_Field(cursor, ","), field);

  cursor = "k=v;;last";
  for (const char* piece : {"k=v", "", "last", ""}) EXPECT_EQ(Take_Until(cursor, ';'), piece);
  EXPECT_TRUE(cursor.empty());

  cursor = "  'a b' c";
  EXPECT_EQ(Read_Token(cursor), "a b");
  EXPECT_EQ(Read_Token(cursor), "c");
  EXPECT_EQ(Read_Token(cursor), std::nullopt);
}

TEST(Text, CutWordLosesNothing) {
  // With a limit of 4, "abcdef" comes out as "abcd" and the next call goes on with "ef".
  std::string_view cursor = " abcdef  'gh' ijkl m";
  for (const char* word : {"abcd", "ef", "gh", "ijkl", "m"})
    EXPECT_EQ(Read_Word(cursor, 4, " ").text, word);
  EXPECT_EQ(Read_Word(cursor, 4, " ").first, '\0');
}

TEST(Text, Compares) {
  // Each entry must sort before its successor: punctuation, then digits, then letters regardless
  // of case, then the bytes from 0x7F up.
  const std::vector<std::string_view> collated{"",  " ", "/", ":", "@", "[",    "~",
                                               "0", "9", "a", "B", "z", "\x7F", "\xF1"};
  for (std::size_t i = 1; i < collated.size(); ++i) {
    EXPECT_LT(Compare_Collated(collated[i - 1], collated[i]), 0) << collated[i];
  }
  EXPECT_EQ(Collation_Weight('z'), 0x64);
  // The plain form stops at the zero byte, so x and y are not compared; the _N form goes past it.
  EXPECT_EQ(Compare_Collated("a\0x"s, "A\0y"s), 0);
  EXPECT_LT(Compare_Collated_N("a\0x"s, "A\0y"s), 0);
  EXPECT_EQ(Compare_Natural("a9", "a10"), -1);
  EXPECT_EQ(Compare_Natural("a007b", "a7b"), 0);
  EXPECT_EQ(Compare_Natural_N("a1x", "a01"), 1);
  // The result is the difference of the first unequal capitals: 'C' against the end of the shorter
  // text, which counts as 0.
  EXPECT_EQ(Compare_No_Case("abc", "AB"), 'C');
}

TEST(NumberText, ConvertsAndChecks) {
  EXPECT_EQ(Short_To_Text(-1, 16), "FFFFFFFF");
  EXPECT_EQ(Long_To_Text(-12, kSignedDecimal), "-12");
  EXPECT_EQ(Strip_Leading_Zeros(" 0-00 12"), "-12");
  // Sign, blanks and leading zeros do not count towards the digits. A limit of 2 accepts the three
  // digits 123 and refuses four.
  EXPECT_EQ(Check_Number_Text(" -00123 ", 2), NumberCheck::Valid);
  EXPECT_EQ(Check_Number_Text("1234", 2), NumberCheck::TooManyDigits);
  EXPECT_EQ(Check_Number_Text("12x", 2), NumberCheck::NotANumber);
  EXPECT_TRUE(Nearly_Equal(1, 1 + std::ldexp(1, -44)));
  EXPECT_FALSE(Nearly_Equal(1, 1 + std::ldexp(1, -40)));
}

TEST(PathNames, TakesPathsApart) {
  const std::pair<std::string_view, std::string_view> directories[] = {
      {R"(c:\a\\b)", R"(c:\a)"}, {R"(c:\b)", R"(c:\)"}, {"c:b", "c:"}, {"name", ""}, {"/b", "/"}};
  for (const auto& [path, directory] : directories) EXPECT_EQ(Dir_Part(path), directory);
  EXPECT_EQ(Change_Extension(R"(dir.x\file)", ".dat"), R"(dir.x\file.dat)");
  EXPECT_EQ(File_Base_Name("a.b/c.tar.gz"), "c");
  // The * of the name takes everything up to the last dot, "report.v2", and the extension comes
  // from the mask.
  EXPECT_EQ(Wildcard_Name_Map(R"(o.d\*.bak)", "report.v2.txt"), R"(o.d\report.v2.bak)");
  EXPECT_EQ(Wildcard_Name_Map("a?c.*", "xyz.txt"), "ayc.txt");
  EXPECT_EQ(Wildcard_Name_Map("*.*", "README"), "README");
}

TEST(Crc32, KeepsItsConventions) {
  EXPECT_EQ(Crc32_Text("abc"), 0xCADB'BE3D);
  EXPECT_EQ(Crc32_Text({}), 0xFFFF'FFFF);
  EXPECT_EQ(Crc32_Update("c", Crc32_Update("ab", 0)), 0xCADB'BE3D);
  // The length counts in 16 bits: 65539 bytes wrap to 3, so the sum is that of "abc" alone.
  EXPECT_EQ(Crc32_Bytes("abc" + std::string(65536, 'x')), 0xCADB'BE3D);

  // Starting from the sum of "a" makes the sum of "bc" equal to that of "abc". The former start
  // value is kept in order to restore it.
  const std::uint32_t standard = Set_Crc32_Start(Crc32_Text("a"));
  EXPECT_EQ(Crc32_Bytes("bc"), Crc32_Text("abc"));
  Set_Crc32_Start(standard);
}

}  // namespace
}  // namespace kiv
