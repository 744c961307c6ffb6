// The local date and time of day by the program clock, and setting the machine's.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/win_error.h"

namespace kiv {

// std::tm counts its years from this one.
inline constexpr int kTmFirstYear = 1900;

struct LocalDate {
  int year = 0;     // in full
  int month = 0;    // 1..12
  int day = 0;      // 1..31
  int weekday = 0;  // 1 (Sunday)..7
};

struct LocalTimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The date includes the network's clock offset; the time of day does not.
LocalDate Get_Date();
LocalTimeOfDay Get_Time_Of_Day();
std::uint32_t Clock_Seconds();        // without the offset
std::uint32_t Clock_Seconds_Dated();  // with it

// All zero when the time cannot be converted.
std::tm Local_Time_Parts(std::int64_t secondsSince1970);

// "09:30:00 ", with the offset and the trailing blank.
std::string Format_Time_Of_Day();

// A date that is not at least a day ahead changes nothing, and succeeds. Call Clock_Reset
// afterwards for the program clock to follow.
WinError Set_System_Date(int year, int month, int day);
WinError Set_System_Time(int hour, int minute, int second, int millis);

}  // namespace kiv
