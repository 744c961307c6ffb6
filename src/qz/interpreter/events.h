// The program's numbered events, and the timer tick that drives timed work. Once the closing phases
// have cleared them, nothing is fired or registered. Interpreter thread only, except where said.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "qz/interpreter/code_cursor.h"

namespace kiv {

struct ObjectDef;

// The program names an event by its number; the event table and the network go by its index.
using EventNumber = uint16_t;
enum class EventIndex : uint16_t {};
EventIndex Event_Index(EventNumber event);

enum class Broadcast : bool { No, Yes };

// Counts the occurrence and runs the event's handlers in a fresh run context.
void Fire_Event(EventIndex event, Broadcast broadcast);

// None for an event that cannot occur.
std::optional<uint32_t> Event_Count(EventIndex event);

// An event has one procedure; a later one replaces it.
void Set_Event_Procedure(EventNumber event, CodeEntry procedure);

// Each occurrence redisplays the object's window, or that item in the window. Once for each.
void Add_Event_Object(EventNumber event, ObjectId window);
void Add_Event_Item(EventNumber event, ObjectId window, std::shared_ptr<const ObjectDef> item);
void Add_Event_Callback(EventNumber event, std::function<void()> callback);

void Init_Timed_Events();
void Clear_Timed_Events();
bool Timed_Events_Are_Active();  // safe on any thread

// For the main window's timer: display effects, Timer_Process, and the messages that waited.
void Timer_Tick();

// Pumps the network, does the periodic checks and fires the timers that are due.
void Timer_Process();

// Pumps the network once and raises its error. False when it is not started.
bool Network_Pump_If_Started();

// Runs Timer_Process until the event occurs again. False if the program is finishing instead.
bool Wait_For_Event(EventIndex event);

// Cuts the sleep of Wait_For_Event short, as when a packet arrives. Safe on any thread.
void Wake_Event_Wait();

}  // namespace kiv
