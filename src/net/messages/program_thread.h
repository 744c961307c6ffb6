// Work that other threads hand to the program's own. It is done, in order, when the network is next
// pumped.
#pragma once

#include <functional>

namespace kiv {

// Any thread may call these two.
void Run_On_Program_Thread(std::function<void()> task);
void Request_Pump();

void Run_Handed_Over_Tasks();

}  // namespace kiv
