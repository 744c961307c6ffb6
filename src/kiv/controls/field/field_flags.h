// What the flag bits of a definition mean for a data-entry field, beside those that the interpreter
// reads itself (qz/interpreter/fields/field_item.h).
#pragma once

#include "qz/interpreter/fields/field_item.h"

namespace kiv::field {

// ObjectAttr::lookFlags
inline constexpr uint16_t kHasTypeFilter = 0x0008;

// ObjectAttr::conditionFlags
inline constexpr uint16_t kScrollBarInsideWidth = 0x4000;

// ObjectItem::inputFlags. Each shift leads to the two bits of a FieldEntryMode.
inline constexpr int kCaptureModeShift = 2;
// The mode is read by shifting first and masking after: inputFlags of 0x0030 give (0x0030 >> 4) &
// 0x0003, which is 3.
inline constexpr int kUpdateModeShift = 4;
inline constexpr uint16_t kEntryModeMask = 0x0003;
inline constexpr uint16_t kHidesTyping = 0x0040;
inline constexpr uint16_t kAutoAdvance = 0x0080;
inline constexpr uint16_t kOwnStyle = 0x0400;
inline constexpr uint16_t kHasCaretOffset = 0x2000;
// The same number recurs in other words: 0x8000 is also kListWithoutTyping in modeFlags and
// kSearchMode in displayFlags. A constant only has its meaning against the member named above its
// group.
inline constexpr uint16_t kHasTip = 0x8000;

// ObjectItem::checkFlags
inline constexpr uint16_t kCustomTip = 0x0001;

// ObjectItem::modeFlags
inline constexpr uint16_t kAlignRight = 2;
// Contains the bit of kAlignRight, so testing for that bit alone is true for both. The two low
// bits have to be compared as one value.
inline constexpr uint16_t kAlignCentre = 3;
// Covers the two case bits that follow, 0x0008 and 0x0010.
inline constexpr uint16_t kCaseMask = 0x0018;
inline constexpr uint16_t kUpperCase = 0x0008;
inline constexpr uint16_t kLowerCase = 0x0010;
inline constexpr uint16_t kHasSpin = 0x0800;
inline constexpr uint16_t kSpinOnLeft = 0x1000;
inline constexpr uint16_t kSpinHorizontal = 0x2000;
inline constexpr uint16_t kListAlwaysOpen = 0x4000;
inline constexpr uint16_t kListWithoutTyping = 0x8000;

// ObjectItem::displayFlags
inline constexpr uint16_t kNeedsTypedText = 0x0001;
// For a combo, rows are shown by their display text. This flag and the next each drop the entries
// that have none, for a spin too.
inline constexpr uint16_t kListShowsDisplay = 0x0008;
inline constexpr uint16_t kEditShowsDisplay = 0x0010;
inline constexpr uint16_t kKeepsListOrder = 0x0020;
inline constexpr uint16_t kListFollowsText = 0x0100;
inline constexpr uint16_t kMultiLine = 0x0400;
inline constexpr uint16_t kHasScrollBar = 0x0800;
// Concerns the display text alone, and only when the rows show it; values are converted by the
// edit's own setting.
inline constexpr uint16_t kOemListText = 0x2000;
inline constexpr uint16_t kHiddenWithPrevious = 0x4000;
inline constexpr uint16_t kSearchMode = 0x8000;

// ObjectItem::optionFlags
inline constexpr uint16_t kListNotEnforced = 0x0001;
inline constexpr uint16_t kReturnsFocus = 0x0004;  // also starts a group
// Judged by the text that the row shows, after trimming, and for a combo only; a spin keeps such
// entries.
inline constexpr uint16_t kSkipsBlankValues = 0x0010;
inline constexpr uint16_t kNoTabStop = 0x0020;
inline constexpr uint16_t kSelectsAllOnFocus = 0x0080;
inline constexpr uint16_t kListTakesText = 0x4000;

// ObjectItem::listFlags
inline constexpr uint16_t kNumericList = 0x0001;
inline constexpr uint16_t kLiveControl = 0x0040;
inline constexpr uint16_t kHasEffects = 0x0100;
inline constexpr uint16_t kListFilters = 0x0200;
inline constexpr uint16_t kFreeText = 0x0400;
inline constexpr uint16_t kTrimsZeros = 0x4000;

// ObjectItem::stepFlags
inline constexpr uint16_t kSpinSelectsNothing = 0x0002;
inline constexpr uint16_t kUniqueValues = 0x0020;
inline constexpr uint16_t kHasContextMenu = 0x0200;
inline constexpr uint16_t kFlashesChanges = 0x0400;

// ObjectItem::minTypedCharacters: none, and an empty text offers all entries.
inline constexpr uint16_t kShowsAllWhenEmpty = 255;

// ObjectItem::zerosToTrim
inline constexpr int16_t kTrimsAllZeros = 0;
// Both ends are special values: zero stands for all, so it must not be taken for "nothing to
// trim".
inline constexpr int16_t kTrimsNoZeros = 512;

inline constexpr uint16_t kEventStepUp = 146;
inline constexpr uint16_t kEventStepDown = 147;

}  // namespace kiv::field
