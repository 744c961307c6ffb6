// Times held as the text HHMMSS. Hours run to 99, so that durations fit. Outputs are written only
// when they are valid.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// Programs see these numbers.
enum class TimeStatus { Ok, BadHours, BadMinutes, BadSeconds, PictureMismatch };
enum class TimeOrder { Invalid, NotEarlier, Earlier };
enum class DurationForm { DaysAndSeconds = 1, HoursAndSeconds, DaysAndMinutes, HoursAndMinutes };

int Time_Hours(std::string_view time);
int Time_Minutes(std::string_view time);
int Time_Seconds(std::string_view time);

TimeStatus Time_Validate(std::string_view time);
TimeStatus Time_Validate_Parts(int hours, int minutes, int seconds);
TimeStatus Time_Set(std::string& out, int hours, int minutes, int seconds);

TimeStatus Time_From_Seconds(std::string& out, std::int32_t seconds);
std::optional<std::int32_t> Time_To_Seconds(std::string_view time);

// False when either time is invalid or the sum reaches 100 hours.
bool Time_Add(std::string_view first, std::string_view second, std::string& out);

// Writes the absolute difference and says how `first` stands to `second`.
TimeOrder Time_Difference(std::string_view first, std::string_view second, std::string& out);

// Sets the time fields of `out`. False for an invalid time.
bool Time_To_Tm(std::string_view time, std::tm& out);

// Reads three numbers separated by ':' in the order of a picture such as "HH:II:SS".
TimeStatus Time_From_Text_Picture(std::string_view text, std::string_view picture,
                                  std::string& out);

// A negative span begins with '-'. An unknown form gives an empty text.
std::string Format_Duration(std::int64_t seconds, DurationForm form);

std::string Time_Now();

// Sets the minutes and seconds of the system clock. Whole hours of difference are taken for a time
// zone and reported in `offsetSeconds`; if the clock cannot be set, the whole difference is. The
// answer is a TimeStatus for an invalid time, else what Set_System_Time answers.
int Time_Set_System_Time(std::string_view time, std::int32_t* offsetSeconds = nullptr);

}  // namespace kiv
