/*
 * Types into edits of text, numbers, times and dates and compares what they show, what they store
 * and what they signal. Most tests are tables of cases that Check runs through a Typist: it enters
 * the field with a loaded value, types the keys and then reads the result. The screen and the
 * stored value are checked apart, since separators, padding and signs can differ between them.
 * Other tests use a Typist directly for what a table row cannot set, and the last one calls the
 * month patterns without an edit.
 */
#include <gmock/gmock.h>

#include "kiv/controls/picture_edit/month_entry.h"
#include "kiv/controls/picture_edit/pattern.h"
#include "kiv/controls/picture_edit/typist.h"
#include "platform/code_page.h"
#include "qz/base/language.h"

namespace kiv {
namespace {

using test::Typist;

// In UTF-8.
struct Case {
  const char* picture;
  const char* loaded;
  // Names in angle brackets are keys, those with + are pressed with Shift, and <Paste ...> pastes
  // the text after its name.
  const char* keys;
  // A bar marks the caret and square brackets mark the selection.
  const char* screen;
  const char* value;
  // Each event is followed by a blank. Left out, it asserts that nothing was signalled, not even a
  // beep.
  const char* events = "";
};

void Check(const EditOptions& options, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << " | " << c.loaded << " | " << c.keys);
    // A new Typist for each row keeps the undo state, the insert mode and the loaded value of one
    // case out of the next.
    Typist typist(options, From_Utf8(c.picture));
    typist.Enter(From_Utf8(c.loaded));
    typist.Type(From_Utf8(c.keys));
    EXPECT_EQ(To_Utf8(typist.Screen()), c.screen);
    EXPECT_EQ(To_Utf8(typist.edit->GetText()), c.value);
    EXPECT_EQ(typist.events, c.events);
  }
}

constexpr EditOptions kText{.type = ValueType::Text, .width = 6};
constexpr EditOptions kNumber{
    .type = ValueType::NumericText, .width = 7, .decimals = 2, .isSigned = true};
constexpr EditOptions kDate{.type = ValueType::Date};
constexpr EditOptions kTime{.type = ValueType::Time};

// The options are taken by value, so the shared constants stay as they are.
EditOptions With(EditOptions options, bool EditOptions::*flag) {
  options.*flag = true;
  return options;
}

// Literals show on the screen but are not stored: (12 ) stores 12. In a full field a digit typed
// at the start is refused, unless <Ins> has switched to overwriting. Deleting moves the rest left,
// and what no longer fits its place is dropped: 12b under 99A loses the 1 and then the b, which
// would land on a digit's place.
TEST(TextEdit, FollowsItsPicture) {
  Check(kText, {
                   {"UUL", "", "áñC", "AÑc|", "AÑc"},
                   {"[(]999[)]", "", "1x2", "(12| )", "12", "beep "},
                   {"{A}A", "", "@", "A@|", "@"},
                   {"Nº99", "12", "", "Nº12|", "12"},
                   {"99-999", "12345", "", "12-345|", "12345"},
                   {"999", "123", "<Home>4", "|123", "123", "beep "},
                   {"999", "123", "<Home><Ins>4", "4|23", "423"},
                   {"9A", "1", "<Home>2", "2|1", "21"},
                   {"99A", "12b", "<Home><Del>", "|2", "2"},
                   {"", "old", "n", "n|", "n"},
                   {"-XX", "a", "b", "-ab|", "ab"},
                   {"", "", "a¶", "a|", "a", "beep "},
                   {"%%%%<2@2#", "", "ab1c2", "AB12|", "AB12", "beep "},
                   {"PP", "", "a", "|", "", "beep "},
               });
}

// Deletions in a row are undone together: three <Back> turn abcde into ab, one <Undo> brings back
// abcde and a second returns to ab. Pasted text loses its line break and is cut to the 6
// characters that the field stores. After a cut the rest flows across the literals, so 12-34
// without its 1 reads 23-4.
TEST(TextEdit, DeletesPastesAndUndoes) {
  Check(kText, {
                   {"", "abcde", "<Back><Back><Back><Undo>", "[abcde]", "abcde"},
                   {"", "abcde", "<Back><Back><Back><Undo><Undo>", "[ab]", "ab"},
                   {"999", "123", "<Home><+Right><+Right><Back>", "|3", "3"},
                   {"", "ab", "<Left><Paste ñ\r\nx>", "añx|b", "añxb"},
                   {"", "ab", "<All><Paste 123456789>", "123456|", "123456"},
                   {"99-99", "1234", "<Home><+Right><Cut><End>", "23-4|", "234"},
                   {"", "ab", "<Tab><+Tab><Up><Down><Enter><Esc>", "ab|", "ab",
                    "next previous previous next accept cancel "},
               });
  // Without this flag the first key replaces the loaded text, as a row of the picture test shows;
  // with it the key is added.
  Check(With(kText, &EditOptions::manualEditing), {{"", "old", "n", "oldn|", "oldn"}});
  Check(With(kText, &EditOptions::password), {{"", "", "abc", "***|", "abc"}});
  // Both filling the last place and moving right from the end of the text signal the advance.
  Check(With(kText, &EditOptions::autoAdvance), {{"99", "", "12", "12|", "12", "advance "},
                                                 {"999", "", "1<Right>", "1|", "1", "advance "}});
}

TEST(TextEdit, FreeEntryNeverHoldsMoreThanItStores) {
  // A line break counts as two characters, so ab, the break and cd fill the 6 and the e is
  // refused. <Back> removes both characters of the break at once. A paste that does not fit, 4 + 3
  // characters here, is refused whole and not cut.
  Check({.type = ValueType::Text, .width = 6, .entry = TextEntry::MultiLine},
        {
            {"", "", "ab<Enter>cde", "ab\r\ncd|", "ab\r\ncd", "beep "},
            {"", "", "ab<Enter><Back>c", "abc|", "abc"},
            {"", "abcd", "<Paste xyz>", "abcd|", "abcd", "beep "},
        });
}

TEST(TextEdit, TriesThePatternsOfATable) {
  Typist typist(kText, "XXXX");
  // No pattern begins with c, so that key is dropped. The b then selects the second pattern, which
  // goes on with letters and so drops the 1.
  typist.edit->SetPatternTable({"<a2#   ", "<b2@"});
  typist.Enter("");
  typist.Type("cb1xy");
  EXPECT_EQ(typist.Screen(), "bxy|");
}

TEST(TextEdit, CompletesFromTheListAndAddsItsBlank) {
  Typist typist({.type = ValueType::Text, .width = 12}, "");
  typist.edit->SetListMode(ListMode::Completing);
  typist.listEntry = "SAN JOSE";
  typist.Enter("");
  typist.Type("SANJ");
  // The blank that was not typed comes from the entry, and the part completed stands selected.
  EXPECT_EQ(typist.Screen(), "SAN J[OSE]");
}

TEST(TextEdit, ConvertsOemTextAndTracksChanges) {
  Typist typist(With(kText, &EditOptions::oemText), "");
  typist.Enter("a\xA4o");
  // Byte A4 is ñ in the OEM code page: Text gives it converted, while GetText gives back the bytes
  // as loaded.
  EXPECT_EQ(typist.edit->Text(), "año"_ansi);
  EXPECT_EQ(typist.edit->GetText(), "a\xA4o");
  EXPECT_FALSE(typist.edit->IsModified());
  typist.Type("<Back>");
  EXPECT_TRUE(typist.edit->IsModified());
  typist.Type("o ");
  // The text is compared with the one loaded, so typing the o again undoes the change, and a
  // trailing blank does not count.
  EXPECT_FALSE(typist.edit->IsModified());
  EXPECT_EQ(typist.edit->FormatText("á\xA4"_ansi), "á¤"_ansi);
}

TEST(NumberEdit, LoadsRoundsAndPlacesTheSign) {
  // Loaded numbers are rounded to the decimals of the picture: 1.235 gives 1.24 and 12.7 under 999
  // gives 13. 99.999 would round to 100.00, which 99.99 has no place for, so it stays 99.99. Only
  // zeros in the picture fill up the stored value as well: 12 is stored as 0012 under 0000 but as
  // 12 under 9999.
  Check(kNumber, {
                     {"", "-123.45", "<Leave>", "-123.45", "-123.45"},
                     {"9999", "0012", "<Leave>", "  12", "12"},
                     {"0000", "12", "<Leave>", "0012", "0012"},
                     {"0000", "", "<Leave>", "0000", "0000"},
                     {"999.99", "0.00", "<Leave>", "", ".00"},
                     {"99,999.99", "1234.5", "<Leave>", " 1,234.50", "1234.50"},
                     {"99,999.99", "5", "<Leave>", "     5.00", "5.00"},
                     {"-9999", "-12", "<Leave>", "  -12", "-12"},
                     {"+9999", "1", "<Leave>", "   +1", "+1"},
                     {"9999", "-12", "<Leave>", "  12", "12"},
                     {"9999.99-", "-12.5", "<Leave>", "  12.50-", "-12.50"},
                     {"9.99", "1.235", "<Leave>", "1.24", "1.24"},
                     {"99.99", "9.995", "<Leave>", "10.00", "10.00"},
                     {"99.99", "99.999", "<Leave>", "99.99", "99.99"},
                     {"999", "12.7", "<Leave>", " 13", "13"},
                     {"[S/.]9999", "120", "<Leave>", "S/. 120", "120"},
                     {"€999", "120", "<Leave>", "€120", "120"},
                 });
}

TEST(NumberEdit, TypesLikeACalculator) {
  // Digits enter at the right of the whole part and never spill into the decimals: the 5 of 12345
  // is refused under 9999.99. A minus may come between digits, and + takes it away again. A
  // deleted decimal is made up with a zero, 12.34 becoming 12.40, and a leading zero gives way to
  // a new digit, 0012 and 3 making 0123.
  Check(kNumber, {
                     {"", "77", "123.45", " 123.45|", "123.45"},
                     {"9999.99", "", "12345", "1234|.00", "1234.00", "beep "},
                     {"9999", "", "0.", "   0|", "0", "beep "},
                     {"99.##", "", "1.5", " 1.5| ", "1.5"},
                     {"9999", "1234", "<End><Back>", " 123|", "123"},
                     {"9999", "1234", "<Home><Del>", " |234", "234"},
                     {"9999", "1234", "<End><Back><Undo>", "1234|", "1234"},
                     {"9,999.99", "1234.56", "<Ins><Home>9.", "    9.|56", "9.56"},
                     {"99.99", "12.34", "<End><Left><Back>", "12.|40", "12.40"},
                     {"0000", "0012", "<End>3", "0123|", "0123"},
                     {"-9999", "", "-12", "  -12|", "-12"},
                     {"-9999", "", "-12+", "   12|", "12"},
                     {"-99", "", "123", " 12|", "12", "beep "},
                     {"999.99-", "", "1-2.345", " 12.34|-", "-12.34", "beep "},
                     {"999-", "", "1-2", " 12|-", "-12"},
                     {"999", "", "-", "   |", "", "beep "},
                 });
  Check(With(kNumber, &EditOptions::autoAdvance), {{"99", "", "12", "12|", "12", "advance "}});
}

TEST(NumberEdit, NeverStoresAnotherNumberThanTheOneMeant) {
  // A loaded number too long for its picture shows asterisks but is stored unchanged; the next
  // digit typed starts a new number. A paste that does not fit is refused whole, since 123 out of
  // 12345 would be a different number.
  Check(kNumber, {
                     {"999", "12345", "<Leave>", "***", "12345"},
                     {"999", "12345", "<End>7", "  7|", "7"},
                     {"999", "12", "<All><Paste 12345>", "[ 12]", "12", "beep "},
                     {"99999.99", "12345", "<All><Paste 123.45>", "  123.45|", "123.45"},
                     {"99999.99", "12345", "<All><Paste .5>", "     .50|", ".50"},
                     {"999.99", "1.25", "<End><+Left><Paste 7>", "  1.27|", "1.27"},
                 });
  Typist typist(kNumber, "999");
  typist.Enter("5");
  EXPECT_FALSE(typist.edit->EnterText("1000"));
  EXPECT_EQ(typist.edit->GetText(), "5");
  EXPECT_EQ(typist.edit->FormatText("1000"), "***");

  EditOptions trimmed = kNumber;
  // The zeros are hidden only after leaving: 1,234.5 is shown then, while the edit shows 1,234.50
  // and the stored value keeps both decimals.
  trimmed.hiddenDecimalZeros = 9;
  Check(trimmed, {{"9,999.99", "1234.50", "<Leave>", " 1,234.5", "1234.50"},
                  {"9,999.99", "1234.50", "", "|1,234.50", "1234.50"}});
}

TEST(NumberEdit, KeepsTheZerosOfItsStep) {
  Typist typist(kNumber, "9,999,999");
  // With a step of 1000 the last three zeros stay in place and digits are typed before them, so 25
  // makes 25,000.
  typist.edit->SetStep("1000");
  typist.Enter("5000");
  typist.Type("25");
  EXPECT_EQ(typist.Screen(), "   25,|000");
}

TEST(TimeEdit, KeepsDigitsInTheirFields) {
  // The stored time runs hours, minutes, seconds, whatever the order in the picture, and parts not
  // given become 00. Deleting never pulls a digit over from the next group: 12:34:56 without its 2
  // reads 1 :34:56 and is stored as 013456. Groups need two letters, so the first H of H:HH is a
  // literal.
  Check(kTime, {
                   {"II:HH", "143000", "", "|30:14", "143000"},
                   {"HH:II", "", "9:5<Leave>", "09:05", "090500"},
                   {"", "", "12::3", "12:  :3| ", "120003"},
                   {"", "123456", "<Right><Right><Back>", "1| :34:56", "013456"},
                   {"", "123456", "<Back>", "|2 :34:56", "023456"},
                   {"", "123456", "<Right><Right><+Right><Back>", "1| :4 :56", "010456"},
                   {"", "123456", "<Right><Right><+Right><Del>", "12:|4 :56", "120456"},
                   {"", "123456", "<+Right><Back>", "|2 :34:56", "023456"},
                   {"", "", "<Paste 1230:15>", "|12:30:  ", "123000"},
                   {"HIHH", "", "1", "|HIHH", "000000", "beep "},
                   {"H:HH", "", "12", "H:12|", "120000"},
                   {"HHºII", "1230", "", "|12º30", "123000"},
               });
  // Midnight is still stored as zeros; only the screen is left empty.
  Check(With(kTime, &EditOptions::blankShowsEmpty), {{"", "000000", "<Leave>", "", "000000"}});
  EXPECT_EQ(Typist(kTime, "II:SS").edit->FormatText("123456"), "34:56");
}

TEST(DateEdit, CompletesWhatWasLeftOut) {
  // A two-digit year up to 50 falls in the 2000s and one from 51 in the 1900s: 50 gives 2050 and
  // 51 gives 1951. With the year's digits untouched, 2055 keeps its century. Parts that the
  // picture lacks come from the loaded date, so 12/25 typed over 20240317 keeps day 17; with
  // nothing loaded, 02/03 gets year 2001 and 12/25 would get no day from it.
  Check(kDate, {
                   {"", "", "25122024", "25/12/2024|", "20241225"},
                   {"", "", "25/1/50<Leave>", "25/01/2050", "20500125"},
                   {"", "20240105", "<End><Left><Left><Left><Left>51", "05/01/51|  ", "19510105"},
                   {"", "", "01011800", "01/01/1800|", "00000101"},
                   {"DD/MM/YY", "20550615", "<Right><Del>6", "16/|06/55", "20550616"},
                   {"DD/MM/YY", "00000000", "010100", "01/01/00|", "20000101"},
                   {"DD/MM/YYY", "", "3101500<Leave>", "31/01/000", "00000131"},
                   {"MM/YY", "20240317", "1225", "12/25|", "20251217"},
                   {"DD/MM", "", "0203", "02/03|", "20010302"},
                   {"DDºMM", "", "0102", "01º02|", "20010201"},
                   {"", "", "<Leave>", "  /  /    ", ""},
                   {"", "20240105", "<Right><Right><+Right><Back>", "0| /1 /2024", "20240100"},
                   {"", "20240105", "<Right><Right><+Right><Del>", "05/|1 /2024", "20240105"},
               });
  // The flag turns round just the default picture; a picture that is given keeps its own order.
  Check(With(kDate, &EditOptions::monthFirst),
        {{"", "20240105", "", "|01/05/2024", "20240105"},
         {"MM/YYYY", "20240105", "", "|01/2024", "20240105"}});
}

TEST(DateEdit, TakesMonthsByName) {
  // The language is global, so the test sets English again at its end for those that follow.
  Set_Language(Language::Spanish);
  // A letter that leads to no month is refused, such as the x in axgo. A month may also be typed
  // as digits. Because ju may be June or July, it stays as typed and is stored in place of the
  // month's number.
  Check(kDate, {
                   {"DD/MMM/YYYY", "", "05axgo24<Leave>", "05/Ago/2024", "20240805", "beep "},
                   {"DD/MMM/YYYY", "", "0503", "05/03 /|    ", "    0305"},
                   {"DD/MMM/YYYY", "", "0503<Back>", "05/0|  /    ", "    0005"},
                   {"DD/MMM/YYYY", "", "05ju/24", "05/ju /24|  ", "2024ju05"},
               });
  Set_Language(Language::Portuguese);
  Check(kDate, {{"DD/MMM/YY", "", "05mai24<Leave>", "05/May/24", "20240505"},
                {"DD/MMM/YY", "20241005", "", "|05/Oct/24", "20241005"}});
  Set_Language(Language::English);
}

TEST(DateEdit, AnswersItsKeys) {
  // An unfinished date is stored with blanks for what is missing, in the order year, month, day:
  // 25/12 gives four blanks and 1225. The separator key ends a group early, so 2/ counts as day
  // 02. A digit typed first clears the whole loaded date.
  Check(kDate, {
                   {"", "", "2/", "2 /|  /    ", "      02"},
                   {"", "", "25/12", "25/12/|    ", "    1225"},
                   {"", "", "25//", "25/  /|    ", "      25"},
                   {"", "", "251295", "25/12/95|  ", "19951225"},
                   {"", "", "010149<Leave>", "01/01/2049", "20490101"},
                   {"", "20240105", "<Back>", "|5 /01/2024", "20240105"},
                   {"", "20240105", "<Del><Undo>", "[05/01/2024]", "20240105"},
                   {"", "20240105", "<Del><Undo><Undo>", "[5 /01/2024]", "20240105"},
                   {"", "20240105", "<All><Cut>", "|  /  /    ", ""},
                   {"", "", "<Paste 2512x>", "|25/12/    ", "    1225"},
                   {"", "20240105", "<Esc><Enter>", "|05/01/2024", "20240105", "cancel accept "},
                   {"", "20240105", "<Up><+Up>", "|05/01/2024", "20240105", "previous next "},
                   {"", "20240105", "7", "7| /  /    ", "      07"},
               });
  // Here the digit overwrites only its own place, so day 05 becomes 75, which is held as typed
  // until the edit is left.
  Check(With(kDate, &EditOptions::manualEditing),
        {{"", "20240105", "7", "7|5/01/2024", "20240175"}});
  Check(With(kDate, &EditOptions::monthFirst), {{"", "", "12252024", "12/25/2024|", "20241225"}});
  Check(With(kDate, &EditOptions::blankShowsEmpty),
        {{"", "20240105", "<All><Del><Leave>", "", ""}});

  Set_Language(Language::English);
  // A single letter takes the first month of the year that begins with it: j gives Jan and a gives
  // Apr. The two letters ma, which fit March and May, stay as typed.
  Check(kDate, {
                   {"DD/MMM/YYYY", "", "01j/2024<Leave>", "01/Jan/2024", "20240101"},
                   {"DD/MMM/YYYY", "", "01a/2024<Leave>", "01/Apr/2024", "20240401"},
                   {"DD/MMM/YYYY", "", "01ma/2024<Leave>", "01/ma /2024", "2024ma01"},
               });
  EditOptions upper = kDate;
  upper.letterCase = LetterCase::Upper;
  Set_Language(Language::Spanish);
  Check(upper, {{"DD/MMM/YYYY", "", "05ago", "05/AGO/|    ", "    0805"}});
  Set_Language(Language::English);

  Typist typist(kDate, "");
  typist.Enter("20240105");
  // Formatting another date must not disturb the one being edited.
  EXPECT_EQ(typist.edit->FormatText("20231231"), "31/12/2023");
  EXPECT_EQ(typist.edit->GetText(), "20240105");
  EXPECT_EQ(Typist(With(kDate, &EditOptions::blankShowsEmpty), "").edit->FormatText("  000000"),
            "");
}

TEST(DateEdit, MakesGroupsOfFirstRunsOnly) {
  Set_Language(Language::Spanish);
  // A group takes the first run of its letter and no more letters than it can use: the third D of
  // DDD, the fifth Y and the second DD are literals. So are a lone D and letters in brackets, and
  // the caret then starts at the first real group.
  Check(kDate, {
                   {"DDD/MM/YY", "20240305", "", "|05D/03/24", "20240305"},
                   {"D/MM/YY", "20240305", "", "D/|03/24", "20240305"},
                   {"[DD]/MM/YY", "20240305", "", "DD/|03/24", "20240305"},
                   {"DD/MM/YY/DD", "20240305", "", "|05/03/24/DD", "20240305"},
                   {"DD-MM-YYYYY", "20240805", "", "|05-08-2024Y", "20240805"},
                   {"YYYYMMDD", "20240805", "", "|20240805", "20240805"},
                   {"DD MMM YYYY", "20240805", "", "|05 Ago 2024", "20240805"},
                   {"DD MMM YYYY", "20241305", "", "|05 13  2024", "20241305"},
               });
  Set_Language(Language::English);
}

TEST(Pattern, AcceptsAsMuchAsItCan) {
  constexpr std::string_view kMonths = "<j(a(n)!->-u('nl'))<a(p(r)!->-u(g))";
  // The number is how many characters of the text the pattern accepts before the first that does
  // not fit: jx gives 1, and thirteen digits against twelve give 12.
  const std::tuple<const char*, std::string_view, size_t> cases[] = {
      {"jul", kMonths, 3},           {"jx", kMonths, 1},   {"x", kMonths, 0},
      {"augx", kMonths, 3},          {"janu", kMonths, 3}, {"a", "", 0},
      {"1234567890123", "<12#", 12}, {"a/", "<2*", 1},
  };
  for (const auto& [text, pattern, accepted] : cases) {
    EXPECT_EQ(MatchMonthPattern(text, pattern, false), accepted) << text;
  }
  // The flag decides whether the slash is accepted too; without it the same text stops at 1.
  EXPECT_EQ(MatchMonthPattern("a/", "<2*", true), 2);

  // The branch switch leads from "ab" to "ag" only where a month is spelt so.
  const std::tuple<Language, const char*, bool> months[] = {
      {Language::Spanish, "ag", true},     {Language::English, "ag", false},
      {Language::Spanish, "may", true},    {Language::English, "may", true},
      {Language::Portuguese, "may", true}, {Language::Portuguese, "mai", true},
      {Language::Spanish, "mai", false},   {Language::English, "jx", false},
  };
  for (const auto& [language, letters, begins] : months) {
    Set_Language(language);
    EXPECT_EQ(Begins_Month_Name(letters), begins) << letters;
  }
  Set_Language(Language::English);
}

}  // namespace
}  // namespace kiv
