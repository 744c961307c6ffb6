/*
 * Checks calendar and clock arithmetic on dates held as YYYYMMDD text and times held as HHMMSS
 * text, along with reading them by picture and putting them into words. Most functions take and
 * return such texts and report trouble through a status, so the tests compare both. Language, time
 * zone and the clock are shared state: a test that depends on them sets them first, and
 * Clock_Reset has to run before the time is read after a change.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/manual_clock.h"
#include "qz/values/dates.h"
#include "qz/values/number_words.h"
#include "qz/values/times.h"
#include "support/scratch.h"

namespace kiv::test {
namespace {

TEST(Dates, Validate) {
  using enum DateStatus;
  // Eight zeros pass as a date, while a year of zero with any other digit set does not. Leap years
  // follow the Gregorian rule, so 29 February exists in year 4 but not in year 100.
  const std::pair<const char*, DateStatus> cases[] = {
      {"20240229", Ok},      {"20230229", BadDay},   {"20240431", BadDay}, {"00000000", Ok},
      {"00000100", BadYear}, {"20241301", BadMonth}, {"00040229", Ok},     {"01000229", BadDay}};
  for (const auto& [date, status] : cases) EXPECT_EQ(Date_Validate_Text(date), status) << date;

  DateParts parts;
  EXPECT_EQ(Date_From_Number(20240229, parts), Ok);
  EXPECT_EQ(std::tie(parts.year, parts.month, parts.day), std::tuple(2024, 2, 29));
  // The range has to be checked on the double itself, because converting a value this large to an
  // integer is undefined in C++.
  EXPECT_EQ(Date_From_Number(1e300, parts), BadYear);
  std::string date;
  EXPECT_EQ(Date_From_Day_Number(date, 1721118), BadDayNumber);
  EXPECT_EQ(Date_From_Day_Number(date, 2147483647), BadYear);
  EXPECT_EQ(Days_Between("20240301", ""), std::nullopt);
}

// A day the target month lacks becomes its last day, so 31 January plus one month gives 29
// February 2024, and plus thirteen gives 28 February 2025. Going back three months from March
// reaches month 0, which must become December of the year before.
TEST(Dates, AddMonths) {
  EXPECT_EQ(Date_Add_Months("20240131", 1), "20240229");
  EXPECT_EQ(Date_Add_Months("20240131", 13), "20250228");
  EXPECT_EQ(Date_Add_Months("20240531", -1), "20240430");
  EXPECT_EQ(Date_Add_Months("20240315", -3), "20231215");
  EXPECT_EQ(Date_Add_Months("20240315", -15), "20221215");
  EXPECT_EQ(Date_Add_Months("20240145", 1), "20240229");
  EXPECT_EQ(Date_Add_Months("20240145", 2), "20240345");
}

TEST(Dates, CountInMonthsOfThirtyDays) {
  const struct {
    const char* from;
    const char* to;
    int plain;
    int february;
  } cases[] = {{"20240131", "20240331", 60, 60},   {"20240115", "20240215", 30, 30},
               {"20230228", "20230331", 32, 30},   {"20230228", "20230315", 17, 15},
               {"20240228", "20240331", 32, 32},   {"20230131", "20230228", 28, 30},
               {"20230115", "20230228", 43, 43},   {"20230228", "20240229", 361, 360},
               {"20230228", "20240228", 360, 358}, {"20240128", "20240229", 31, 31}};
  // Day 31 counts as 30 in both. From 28 February to 31 March 2023 the plain count is 30 + 30 - 28
  // = 32. The other raises a start on the last day of February to 30, giving 30. It raises an end
  // there only if the start is also at a month's end: 31 January gives 30, but 15 January keeps 28
  // and gives 43. In 2024 the 28th is not the last day, hence 358.
  for (const auto& [from, to, plain, february] : cases) {
    EXPECT_EQ(Days_360(from, to), plain) << from << " to " << to;
    EXPECT_EQ(Days_360_February(from, to), february) << from << " to " << to;
  }
}

TEST(Dates, AreReadByPicture) {
  using enum DateStatus;
  // Separators in the text need not be those of the picture, but dots are refused. Years of two
  // digits up to 50 fall in 2000 and from 51 in 1900, even under YYYY, and an omitted year becomes
  // 2000. Month names are read in Spanish and in English. MMM wants a name, so digits there are a
  // mismatch, and a failure leaves the date empty.
  const struct {
    const char* text;
    const char* picture;
    DateStatus status;
    const char* date;
  } cases[] = {
      {"1-2:2024", "dd/mm/yyyy", Ok, "20240201"},   {"31/dic/50", "DD-MMM-YY", Ok, "20501231"},
      {"31/APR/51", "DD-MMM-YY", BadDay, ""},       {"1/12/51", "MM/DD/YYYY", Ok, "19510112"},
      {"5/3", "DD/MM/YYYY", Ok, "20000305"},        {"1/1/1884", "DD/MM/YYYY", BadYear, ""},
      {"1/1/202", "DD/MM/YYYY", BadYear, ""},       {"1/1/24", "DD-MMM-YY", PictureMismatch, ""},
      {"01.01.24", "DD.MM.YY", PictureMismatch, ""}};
  for (const auto& [text, picture, status, expected] : cases) {
    std::string date;
    EXPECT_EQ(Date_From_Text_Picture(text, picture, date), status) << text;
    EXPECT_EQ(date, expected);
  }
}

TEST(Dates, HaveNamesInEachLanguage) {
  Set_Language(Language::Spanish);
  // The functions return text in the ANSI code page, so an accented name has to be converted
  // before it is compared.
  EXPECT_EQ(Weekday_Name("20240103"), "Miércoles"_ansi);
  EXPECT_EQ(Month_Name("20240903"), "Septiembre");
  EXPECT_EQ(Year_In_Words("20240903"), "dos mil veinte y cuatro");
  Set_Language(Language::Portuguese);
  EXPECT_EQ(Weekday_Name("20240102"), "Terça-feira"_ansi);
  EXPECT_EQ(Month_Name("20240103"), "January");
  EXPECT_EQ(Weekday_Name("") + Year_In_Words("") + std::string(Month_Name("")), "");
}

TEST(Times, AddAndSubtract) {
  std::string time;
  // The hours of a sum run on past 24, up to 99: 23:00 plus 2:30 is 25:30, and only a result
  // beyond 99 hours fails.
  EXPECT_TRUE(Time_Add("230000", "023000", time));
  EXPECT_EQ(time, "253000");
  EXPECT_FALSE(Time_Add("990000", "010000", time));
  // The result tells which time comes first, and the text receives the distance without a sign,
  // here 1:30:05.
  EXPECT_EQ(Time_Difference("010000", "023005", time), TimeOrder::Earlier);
  EXPECT_EQ(time, "013005");
  EXPECT_EQ(Time_Difference("016000", "023005", time), TimeOrder::Invalid);
  EXPECT_NE(Time_From_Seconds(time, -1), TimeStatus::Ok);
}

TEST(Times, AreReadByPicture) {
  std::string time;
  EXPECT_EQ(Time_From_Text_Picture("7:5:9", "HH:II:SS", time), TimeStatus::Ok);
  EXPECT_EQ(time, "070509");
  // The letters of the picture decide where each number goes, so the same text gives 09:05:07 when
  // the seconds are named first. A part left out is a mismatch, unlike the year of a date.
  EXPECT_EQ(Time_From_Text_Picture("7:5:9", "S:I:H", time), TimeStatus::Ok);
  EXPECT_EQ(time, "090507");
  EXPECT_EQ(Time_From_Text_Picture("7:5", "H:I:S", time), TimeStatus::PictureMismatch);
  EXPECT_EQ(Time_From_Text_Picture("7:60:0", "H:I:S", time), TimeStatus::BadMinutes);
}

TEST(Times, ShowDurations) {
  using enum DurationForm;
  // 185405 seconds are two days of 86400 and 12605 more, which is 3:30:05; counted in hours alone
  // that is 48 + 3 = 51. A day count of zero is left out.
  EXPECT_EQ(Format_Duration(185405, DaysAndSeconds), "2 3:30:05");
  EXPECT_EQ(Format_Duration(185405, HoursAndSeconds), "51:30:05");
  EXPECT_EQ(Format_Duration(73800, DaysAndMinutes), "20:30");
  EXPECT_EQ(Format_Duration(-160200, HoursAndMinutes), "-44:30");
}

TEST(Times, SettingTheClockTakesWholeHoursForATimeZone) {
  Set_Variable("TZ", "UTC");
  tzset();
  // This instant is 09:30:00 on 31 January 2024 in UTC, which is why the time zone is fixed first.
  const ManualClock clock(1706693400);
  Clock_Reset();
  EXPECT_EQ(Date_Today() + Time_Now(), "20240131093000");

  std::int32_t offset = 0;
  // The new time lies 2:57:45 behind the clock. The nearest whole number of hours, -3, is reported
  // as the offset, and only the remaining 2:15 moves the clock, from 09:30:00 to 09:32:15.
  EXPECT_EQ(Time_Set_System_Time("063215", &offset), 0);
  EXPECT_EQ(offset, -3 * 3600);
  Clock_Reset();
  EXPECT_EQ(Time_Now(), "093215");
}

TEST(NumberWords, FollowOnePatternInEveryLanguage) {
  using enum Language;
  // Tens and units are joined by a connecting word, even from 16 on in Spanish and in English.
  // Cien stands alone and becomes Ciento when more follows. Spanish drops the one before a single
  // thousand and shortens it in 21021, while English says it. The blank after "Veinte mil "
  // belongs to the result.
  const struct {
    Language language;
    std::int16_t value;
    const char* words;
  } cases[] = {{Spanish, 0, "Cero"},
               {Spanish, 16, "Diez y seis"},
               {Spanish, 100, "Cien"},
               {Spanish, 101, "Ciento uno"},
               {Spanish, 1999, "Mil novecientos noventa y nueve"},
               {Spanish, 2000, "Dos mil"},
               {Spanish, 20000, "Veinte mil "},
               {Spanish, 21021, "Veinte y un mil veinte y uno"},
               {Spanish, 32767, "Treinta y dos mil setecientos sesenta y siete"},
               {English, -5, "Minus five"},
               {English, 1999, "One thousand nine hundred ninety and nine"},
               {Portuguese, 2023, "Doismiltwentyetrês"}};
  for (const auto& [language, value, words] : cases) {
    Set_Language(language);
    EXPECT_EQ(Number_To_Words(value, true), From_Utf8(words));
  }
}

}  // namespace
}  // namespace kiv::test
