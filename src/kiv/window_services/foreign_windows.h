// The windows of other programs, as the window manager lists them. Without an X server there are
// none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv {

// The server's number for the first window with exactly this title.
std::optional<uint32_t> Find_Foreign_Window(std::string_view title);

// Any window can be asked to close. Other messages reach only another run-time, whose main window
// answers them; the answer is otherwise 0.
int64_t Send_To_Foreign_Window(uint32_t window, uint32_t message);

}  // namespace kiv
