// Keeps the network and the windows alive during long local work, so that peers do not take a
// rebuild, an export or a wait for a file for a dead connection, nor the user for a hung program.
// Interpreter thread only.
#pragma once

namespace kiv {

// Runs one pass of the network when the last was more than three seconds ago. With `reset`, for the
// start of the work, it only counts those seconds from now.
void Net_Idle_Poll(bool reset = false);

// Lets the windows paint, at most every few milliseconds, while a call waits for another process.
void Serve_Windows_While_Waiting();

}  // namespace kiv
