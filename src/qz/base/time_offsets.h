// How local time and DS time, the reference time that a server may set, stand to UTC. Instants are
// seconds since 1970; offsets are seconds, east positive. Any thread may call.
#pragma once

#include <cstdint>

namespace kiv {

// Daylight saving included.
std::int32_t Local_Utc_Offset(std::int64_t instant);

// Makes DS time the local time of this moment.
void Init_Time_Offsets();

// For a time adjustment that was accepted at `instant`.
void Set_DS_Offset(std::int64_t instant, std::int32_t offset);
std::int32_t DS_Utc_Offset();

// Local time minus DS time; 0 unless local time is shown. Within a day of start-up, or of an
// adjustment made later than that, the local offset of that moment counts, so that a session's
// times do not jump when daylight saving changes.
std::int32_t DS_Local_Difference(std::int64_t instant);

// Answers the previous state.
bool Set_Show_Local_Time(bool show);

}  // namespace kiv
