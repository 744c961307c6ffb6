// What the flag bits of an item mean for a label.
#pragma once

#include <cstdint>

namespace kiv::label_flags {

// ObjectItem::inputFlags
inline constexpr uint16_t kSqueezed = 0x0080;  // and without its mnemonic
inline constexpr uint16_t kFixedCount = 0x0800;
inline constexpr uint16_t kHasTip = 0x8000;  // a framed label then also swallows clicks

// ObjectItem::checkFlags
inline constexpr uint16_t kMarkupTip = 0x0001;

// ObjectItem::displayFlags
inline constexpr uint16_t kFramed = 0x0040;
inline constexpr uint16_t kNoEdge = 0x0080;
inline constexpr uint16_t kMultiLine = 0x0400;  // and its paths are broken to fit
inline constexpr uint16_t kHiddenWithPrevious = 0x4000;

// ObjectItem::listFlags
inline constexpr uint16_t kLive = 0x0040;
inline constexpr uint16_t kHasEffects = 0x0100;
inline constexpr uint16_t kPlainAmpersands = 0x2000;
inline constexpr uint16_t kTrimsZeros = 0x4000;

// ObjectItem::stepFlags
inline constexpr uint16_t kHasVerticalOffset = 0x0004;
inline constexpr uint16_t kHasHorizontalOffset = 0x0008;
inline constexpr uint16_t kHighlightsChanges = 0x0100;
inline constexpr uint16_t kFlashesChanges = 0x0400;

// ObjectAttr::alignmentFlags: which point of the label lies at its position, as an alignment.
inline constexpr int kAnchorShift = 13;
inline constexpr uint16_t kAnchorMask = 0x3 << kAnchorShift;

}  // namespace kiv::label_flags
