// A weekly schedule: "09:00", or "up=lunes/08:00 down=friday/18:00".
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::kivd {

// The numbers appear in the log.
enum class EventKind { Up = 0, Down = 1, None = 3 };

struct Evaluation {
  // Nothing when the schedule is empty or has a bad token.
  std::optional<EventKind> kind;
  // The minute of the year in which the event last fell due. It tells one occurrence from the
  // next; a suspended schedule (kind None) has none.
  std::optional<std::int32_t> occurrence;

  std::string badToken;
  bool badDay = false;
};

// The latest event at or before `now`, in local time. A plain time stands for Monday to Friday, or
// with `allDays` for the whole week.
Evaluation Evaluate_Schedule(std::string_view schedule, bool allDays, std::time_t now);

}  // namespace kiv::kivd
