// What the flag bits of a definition mean for a window.
#pragma once

#include "qz/program/object_def.h"

namespace kiv::window_flags {

// ObjectAttr::placeFlags: with both, the definition's position holds over a stored one.
inline constexpr uint16_t kFixedPosition = 0x0002 | 0x0008;

// ObjectAttr::lookFlags
inline constexpr uint16_t kHasIcon = 0x0008;
inline constexpr uint16_t kFrameless = 0x0400;
inline constexpr uint16_t kNotSaved = 0x8000;

// ObjectAttr::optionFlags
inline constexpr uint16_t kSkipInCycling = 0x0001;
// Without this bit ApplySkinExpression returns before it evaluates the skin expression.
inline constexpr uint16_t kHasSkin = 0x0080;

// ObjectContainer::flags0
inline constexpr uint16_t kAppBar = 0x0010;
inline constexpr uint16_t kGroupBox = 0x0040;
inline constexpr uint16_t kChartKeepsSize = 0x0080;
inline constexpr uint16_t kHasZOrder = 0x0400;

// ObjectContainer::flags2
inline constexpr uint16_t kNoCaption = 0x0002;
inline constexpr uint16_t kHasEdge = 0x0004;
inline constexpr uint16_t kNoGlobalKeys = 0x0010;
inline constexpr uint16_t kGlobalKeysWhenModal = 0x0040;
inline constexpr uint16_t kTray = 0x0100;
inline constexpr uint16_t kDesktopOwned = 0x0200;
inline constexpr uint16_t kLive = 0x1000;
// ResolveColours passes on the container's style code only when this bit is set.
inline constexpr uint16_t kHasStyle = 0x2000;

// ObjectContainer::flags4
inline constexpr uint16_t kNoStatusBar = 0x0010;
inline constexpr uint16_t kFixedHeight = 0x0100;
inline constexpr uint16_t kFixedWidth = 0x0200;
inline constexpr uint16_t kFixedSize = kFixedHeight | kFixedWidth;
inline constexpr uint16_t kHasMonitor = 0x2000;

// ObjectContainer::flags6
inline constexpr uint16_t kBlockWidthMask = 0x00C0;
// One value of the two-bit field under kBlockWidthMask. 0x00C0 contains this bit as well, so the
// two can be told apart only by masking first and then comparing.
inline constexpr uint16_t kBlockDecidesWidth = 0x0080;
inline constexpr uint16_t kNoCloseCommand = 0x0200;

// True only when every bit asked for is set: 0x0002 alone does not satisfy kFixedPosition, 0x000A,
// although a plain & would give a non-zero result.
constexpr bool Has_All(uint16_t word, uint16_t bits) { return (word & bits) == bits; }

}  // namespace kiv::window_flags
