// What the flag bits of a container mean for a tool bar.
#pragma once

#include <cstdint>

namespace kiv::tool_bar_flags {

// ObjectAttr::lookFlags
inline constexpr uint16_t kDocked = 0x0040;
inline constexpr uint16_t kBordered = 0x0080;
inline constexpr uint16_t kAtTop = 0x0100;
inline constexpr uint16_t kAtBottom = 0x0200;
inline constexpr uint16_t kAtLeft = 0x0400;
inline constexpr uint16_t kAtRight = 0x0800;

// ObjectAttr::modeFlags
inline constexpr uint16_t kFlat = 0x0001;

}  // namespace kiv::tool_bar_flags
