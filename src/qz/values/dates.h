// The calendar, on dates held as the text YYYYMMDD. All zeros, or no text, is the empty date, which
// is valid but has no day number. Outputs are written only when they are valid.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// Programs see these numbers.
enum class DateStatus { Ok, BadYear, BadMonth, BadDay, BadDayNumber, PictureMismatch };

struct DateParts {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The decimal integer that starts at `offset`, read up to `length` characters or a non-digit.
int Text_Field_To_Int(std::string_view text, std::size_t offset, std::size_t length);

int Date_Year(std::string_view date);
int Date_Month(std::string_view date);
int Date_Day(std::string_view date);

// A year below 100 counts from 1900.
bool Is_Leap_Year(int year);

DateStatus Date_Validate(int year, int month, int day);
DateStatus Date_Validate_Text(std::string_view date);
DateStatus Date_Split(std::string_view date, DateParts& out);
DateStatus Date_From_Number(double yyyymmdd, DateParts& out);
DateStatus Date_Set(std::string& out, int year, int month, int day);

// Julian day numbers: 2000-01-01 is 2451545. None for an invalid or empty date.
std::optional<std::int32_t> Date_To_Day_Number(std::string_view date);
DateStatus Date_From_Day_Number(std::string& out, std::int32_t dayNumber);

// first - second, in days.
std::optional<std::int32_t> Days_Between(std::string_view first, std::string_view second);

// to - from, in months of 30 days; the second form has special rules for the end of February.
std::optional<std::int32_t> Days_360(std::string_view from, std::string_view to);
std::optional<std::int32_t> Days_360_February(std::string_view from, std::string_view to);

// Fits the day to the new month. The date is not validated.
std::string Date_Add_Months(std::string_view date, int months);

// 1 for Monday to 7 for Sunday; 0 for an invalid or empty date.
int Day_Of_Week(std::string_view date);

// Names in the current language; empty when the date has none.
std::string Weekday_Name(std::string_view date);
std::string_view Month_Name(std::string_view date);
std::string_view Month_Abbreviation(int month);
std::string Year_In_Words(std::string_view date);

// Sets the date fields of `out` and leaves daylight saving undecided. False for an invalid date.
bool Date_To_Tm(std::string_view date, std::tm& out);

// Reads a typed date by a picture such as "DD/MM/YYYY" or "DD-MMM-YY".
DateStatus Date_From_Text_Picture(std::string_view text, std::string_view picture,
                                  std::string& out);

std::string Date_Today();

// A DateStatus for an invalid date, else what Set_System_Date answers.
int Date_Set_System_Date(std::string_view date);

}  // namespace kiv
