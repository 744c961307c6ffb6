// Timers that make an event occur. Interpreter thread only.
#pragma once

#include <optional>
#include <string>

#include "qz/interpreter/events.h"

namespace kiv {

struct TimerRequest {
  EventNumber event = 0;
  std::optional<std::string> key;  // a timer set again under its key is moved
  bool followsClock = false;       // shifted when the network adjusts the clock
  CodeRef variables;  // a persistent list whose present values come back when the timer fires
};

void Add_Periodic_Timer(const TimerRequest& request, double periodSeconds);

// Fires once: at that second of today when it is above 0, else after the delay.
void Add_At_Timer(const TimerRequest& request, int secondOfDay, double delaySeconds);

// The timer of the key, whatever its event; without a key, all those of the event.
void Cancel_Timers(EventNumber event, const std::optional<std::string>& key);

// Times are seconds since 1970 by the program clock.
double Timer_Now();
void Fire_Due_Timers(double now);
std::optional<double> Next_Timer_Due();  // none while no timer can fire
// Any thread: the timers that follow the clock move before they are next looked at.
void Shift_Timers(double seconds);
void Free_Timers();

}  // namespace kiv
