// Drives the outside tunnel module, "qstl.so". Its interface is in docs/protocol.md.
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv {

// The module may call it on any thread; it arrives as a network event.
using TunnelEventCallback = void(uint32_t code, int event, int port, const char* text, int value,
                                 const char* origin);

// Runs one value of QZ_QSTL: action[&node[;arguments]]. A failure is reported to the program as a
// network event, and answers false. The program's thread only.
bool Tunnel_Run_Setting(std::string_view text);

}  // namespace kiv
