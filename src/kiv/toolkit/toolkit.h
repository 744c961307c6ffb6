// Starts and stops Qt. A program that opens no window never starts it and needs no display.
#pragma once

#include <functional>

namespace kiv {

// Does nothing when it runs already. False when there is no display to connect to.
[[nodiscard]] bool Start_Toolkit();
bool Toolkit_Is_Running();

// Runs the action when the toolkit starts, or now if it is running.
void When_Toolkit_Starts(std::function<void()> action);

// Frees the retired windows and ends Qt. Does nothing inside a loop, whose frames need both.
void Stop_Toolkit();

}  // namespace kiv
