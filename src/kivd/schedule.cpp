#include "kivd/schedule.h"

#include <cstdio>
#include <vector>

#include "kivd/tokens.h"
#include "platform/code_page.h"
#include "qz/base/clock.h"
#include "qz/base/local_time.h"

namespace kiv::kivd {
namespace {

constexpr int kMinutesInDay = kHoursPerDay * kMinutesPerHour;
constexpr int kMinutesInWeek = 7 * kMinutesInDay;
constexpr int kMonday = 1;
constexpr int kFriday = 5;

constexpr std::pair<std::string_view, int> Day_Names[] = {
    {"sunday", 0},    {"domingo", 0},  {"monday", 1},    {"lunes", 1},
    {"tuesday", 2},   {"martes", 2},   {"wednesday", 3}, {"miercoles", 3},
    {"miércoles", 3}, {"thursday", 4}, {"jueves", 4},    {"friday", 5},
    {"viernes", 5},   {"saturday", 6}, {"sabado", 6},    {"sábado", 6},
};

struct Event {
  EventKind kind;
  int minuteOfWeek;
};

// The first name that contains the text, so abbreviations work.
std::optional<int> Parse_Day(std::string_view text) {
  for (const auto& [name, day] : Day_Names) {
    if (From_Utf8(name).find(text) != std::string::npos) return day;
  }
  return std::nullopt;
}

// "8:30" or "0830", as minutes of the day. 24:00 is the next day's 00:00.
std::optional<int> Parse_Time(const std::string& text) {
  int hours = 0;
  int minutes = 0;
  if (std::sscanf(text.c_str(), "%9d:%9d", &hours, &minutes) != 2 &&
      std::sscanf(text.c_str(), "%2d%2d", &hours, &minutes) != 2) {
    return std::nullopt;
  }
  if (hours < 0 || hours > kHoursPerDay || minutes < 0 || minutes > kMinutesPerHour) {
    return std::nullopt;
  }
  return hours * kMinutesPerHour + minutes;
}

// "day/time"
std::optional<int> Parse_Event_Time(std::string_view text, bool& badDay) {
  const size_t slash = text.find('/');
  if (slash == text.npos) return std::nullopt;
  const auto day = Parse_Day(text.substr(0, slash));
  const auto time = Parse_Time(std::string(text.substr(slash + 1)));
  badDay = !day;
  if (!day || !time) return std::nullopt;
  return *day * kMinutesInDay + *time;
}

bool Add_Events(std::string_view token, bool allDays, std::vector<Event>& events, bool& badDay) {
  constexpr std::pair<std::string_view, EventKind> kPrefixes[] = {{"up=", EventKind::Up},
                                                                  {"down=", EventKind::Down}};
  for (const auto& [prefix, kind] : kPrefixes) {
    if (token.find(prefix) == token.npos) continue;
    const auto minute = Parse_Event_Time(token.substr(prefix.size()), badDay);
    if (minute) events.push_back({kind, *minute});
    return minute.has_value();
  }
  const auto time = Parse_Time(std::string(token));
  for (int day = 0; time && day < 7; ++day) {
    if (allDays || (day >= kMonday && day <= kFriday)) {
      events.push_back({EventKind::Up, day * kMinutesInDay + *time});
    }
  }
  return time.has_value();
}

// Counted on the wall clock, so that neither New Year nor a change of summer time gives one
// occurrence two numbers.
std::int32_t Minute_Of_Year(std::tm time, int minutesEarlier) {
  time.tm_min -= minutesEarlier;
  timegm(&time);
  return time.tm_yday * kMinutesInDay + time.tm_hour * kMinutesPerHour + time.tm_min;
}

}  // namespace

Evaluation Evaluate_Schedule(std::string_view schedule, bool allDays, std::time_t now) {
  std::vector<Event> events;
  Tokens tokens(schedule);
  for (std::string_view token; !(token = tokens.Next_Token()).empty();) {
    if (token.starts_with('l') || token.starts_with('s')) return {.kind = EventKind::None};
    if (bool badDay = false; !Add_Events(token, allDays, events, badDay)) {
      return {.badToken = std::string(token), .badDay = badDay};
    }
  }

  const std::tm local = Local_Time_Parts(now);
  const int minuteOfWeek =
      local.tm_wday * kMinutesInDay + local.tm_hour * kMinutesPerHour + local.tm_min;
  Evaluation current;
  int leastAge = kMinutesInWeek;
  for (const Event& event : events) {
    const int age = (minuteOfWeek - event.minuteOfWeek + 2 * kMinutesInWeek) % kMinutesInWeek;
    if (age > leastAge) continue;  // of two at the same minute, the later in the text wins
    leastAge = age;
    current = {.kind = event.kind, .occurrence = Minute_Of_Year(local, age)};
  }
  return current;
}

}  // namespace kiv::kivd
