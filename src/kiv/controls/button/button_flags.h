// What the flag bits of an item mean for a button.
#pragma once

#include <cstdint>

namespace kiv::button_flags {

// ObjectItem::inputFlags
inline constexpr uint16_t kHasStyle = 0x0400;
inline constexpr uint16_t kHasTip = 0x8000;

// ObjectItem::checkFlags
inline constexpr uint16_t kMarkupTip = 0x0001;

// ObjectItem::modeFlags
inline constexpr uint16_t kAlignmentMask = 0x0007;
// Alignment values other than these two, 0 included, centre the caption of a push button.
inline constexpr uint16_t kAlignLeft = 1;
inline constexpr uint16_t kAlignRight = 2;
inline constexpr int kRoleShift = 9;
// Two bits wide at bit 0, so it fits a value already shifted right by kRoleShift: 0x0400 >> 9
// gives 2. Applied unshifted it would cover alignment bits.
inline constexpr uint16_t kRoleMask = 0x0003;

// ObjectItem::displayFlags
inline constexpr uint16_t kHasCheckCondition = 0x0002;
inline constexpr uint16_t kTextLeft = 0x0004;
inline constexpr uint16_t kOwnImages = 0x0080;  // no face and no border: only the picture
inline constexpr uint16_t kHiddenWithPrevious = 0x4000;

// ObjectItem::optionFlags
inline constexpr uint16_t kEnabledWithPrevious = 0x0002;
// On a radio button or check box this also draws a raised edge and moves the glyph and caption in
// by kEdgeSize.
inline constexpr uint16_t kStartsGroup = 0x0004;
// It also keeps the focus frame off a push button.
inline constexpr uint16_t kNoTabStop = 0x0020;

// ObjectItem::listFlags
inline constexpr uint16_t kLive = 0x0040;
inline constexpr uint16_t kHasEffects = 0x0100;
inline constexpr uint16_t kPlainAmpersands = 0x2000;

// ObjectItem::stepFlags
inline constexpr uint16_t kNoFocusFrame = 0x0001;
// DefinedBounds applies both offsets to check boxes alone.
inline constexpr uint16_t kHasVerticalOffset = 0x0004;
inline constexpr uint16_t kHasHorizontalOffset = 0x0008;
inline constexpr uint16_t kWantsInitList = 0x0010;
inline constexpr uint16_t kHandCursor = 0x0040;
inline constexpr uint16_t kHighlightsChanges = 0x0100;
inline constexpr uint16_t kFlashesOnRedisplay = 0x0400;

// ObjectAttr::lookFlags
inline constexpr uint16_t kHasImage = 0x0010;
inline constexpr uint16_t kCentresImage = 0x1000;

// ObjectAttr::modeFlags
inline constexpr uint16_t kDefault = 0x0002;
inline constexpr uint16_t kTransparentImage = 0x0004;
inline constexpr int kBackgroundModeShift = 3;
inline constexpr uint16_t kBackgroundModeMask = 0x0003;
// PaintPicture reads it only when kTransparentImage is set and the item has no style.
inline constexpr uint16_t kImageOnWindowColour = 0x1000;

}  // namespace kiv::button_flags
