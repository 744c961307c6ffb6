// TERM, INT and HUP ask a program to end. The handler only notes the signal and makes a pipe
// readable; the program's own loop sees it at a safe point and ends as it always ends, then exits
// with 128 plus the signal's number. A second signal, while that end runs, ends the process at
// once. A program that passes a signal on to a child starts that child in a session of its own, so
// that a terminal's Ctrl+C does not reach the child twice.
#pragma once

#include <chrono>

namespace kiv {

// Installs the handler for the three, and lets through those that Hold_End_Signals held, so that
// one that came meanwhile is taken now. One that was ignored when the program started (as nohup
// leaves HUP) stays ignored. Call it once, early in main; any thread may then take the signal.
void Catch_End_Signals();

// For the first instructions of a program whose libraries take long to load: the three wait,
// rather than end the process by their default action, until Catch_End_Signals. Children started
// in between would inherit the block.
void Hold_End_Signals();

// The signal that asked the program to end, or 0. Safe on any thread; one atomic load.
int End_Signal();
inline bool End_Was_Asked() { return End_Signal() != 0; }

// Readable from the first signal on, for poll(2) or a QSocketNotifier. It stays readable: never
// read from it.
int End_Signal_Descriptor();

// Waits up to the limit for a signal; true, at once, when one has come. For polling loops, in
// place of a sleep.
bool Wait_For_End_Signal(std::chrono::milliseconds limit);

// What the program exits with: 128 plus the signal, or `normal` when no signal asked.
int Exit_Status_After_Signal(int normal);

}  // namespace kiv
