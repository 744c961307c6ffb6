// What the flag bits of its definitions mean for a record block (docs/record-blocks.md).
#pragma once

#include <bit>
#include <cstdint>

namespace kiv::block_flags {

// The number that the bits of `mask` hold.
constexpr int Bits(uint16_t word, uint16_t mask) { return (word & mask) >> std::countr_zero(mask); }
// The reverse of Bits. The number must fit the mask, as nothing cuts it: 3 with
// kHeadingImagePlaceMask gives 0x000C, but 4 would give 0x0010, which is outside the mask.
constexpr uint16_t To_Bits(int number, uint16_t mask) { return number << std::countr_zero(mask); }

// ObjectContainer::flags0
inline constexpr uint16_t kScrollBar = 0x0004;
// The same bit means something else in another word: 0x0008 is this one in flags0, kUnbound in
// flags2 and kHasSecondPen in flags4. The constants are plain numbers, so the compiler does not
// notice when one is tested against the wrong field.
inline constexpr uint16_t kNoHeadings = 0x0008;
inline constexpr uint16_t kOwnSeparatorPen = 0x2000;
inline constexpr uint16_t kSeparator = 0x4000;

// ObjectContainer::flags2
inline constexpr uint16_t kUnbound = 0x0008;
inline constexpr uint16_t kAlwaysReloads = 0x0020;
inline constexpr uint16_t kNoExportButton = 0x0080;
// While this is set, a redisplay skips RepositionCurrent, so the grid is not sent to the file's
// current record.
inline constexpr uint16_t kKeepsCurrentRow = 0x0400;
// Create puts such a block among the live controls, after its first display and the move to its
// initial row.
inline constexpr uint16_t kLive = 0x1000;
inline constexpr uint16_t kHasStyle = 0x2000;
// The two top bits, which Bits turns into 0 to 3, the numbers of CursorLook: 0x8000 >> 14 is 2,
// Frame.
inline constexpr uint16_t kCursorMask = 0xC000;
enum class CursorLook { CellAndRow = 0, Cell = 1, Frame = 2, FrameInRow = 3 };

// ObjectContainer::flags4
inline constexpr uint16_t kFollowsNewRecords = 0x0001;
inline constexpr uint16_t kHasFramePen = 0x0002;
inline constexpr uint16_t kHasSecondPen = 0x0008;
inline constexpr uint16_t kHasRowStyle = 0x0020;
inline constexpr uint16_t kFixedHeight = 0x0100;
inline constexpr uint16_t kFixedWidth = 0x0200;
inline constexpr uint16_t kMultiSelectMask = 0x0C00;
inline constexpr uint16_t kNoScrolling = 0x1000;
inline constexpr uint16_t kDragCursors = 0x8000;

// ObjectContainer::flags6
inline constexpr uint16_t kChooserMask = 0x00C0;

// ObjectAttr::lookFlags
inline constexpr uint16_t kHasImage = 0x0010;
inline constexpr uint16_t kHasLevelVariable = 0x0800;
inline constexpr uint16_t kDataOnly = 0x1000;
inline constexpr uint16_t kFixedColumn = 0x8000;

// ObjectAttr::conditionFlags
inline constexpr uint16_t kImageKeepsSize = 0x0020;

// ObjectAttr::optionFlags
inline constexpr uint16_t kHasTotals = 0x0001;

// ObjectAttr::alignmentFlags, of a heading item
inline constexpr uint16_t kHeadingAlignmentMask = 0x0003;
inline constexpr uint16_t kHeadingImagePlaceMask = 0x000C;

// ObjectAttr::outlineFlags
inline constexpr uint16_t kOutlineColumnMask = 0x0003;
inline constexpr uint16_t kOutlineLevelMask = 0x000C;
inline constexpr uint16_t kOutlineStateMask = 0x0030;
// BuildGrid hands this number to the grid as its MergeMode. With the three masks above, it splits
// the low byte into four fields of two bits, so 0x0080 is mode 2.
inline constexpr uint16_t kMergeModeMask = 0x00C0;

// ObjectItem::inputFlags
inline constexpr uint16_t kPassword = 0x0040;
inline constexpr uint16_t kTrimmed = 0x0080;
inline constexpr uint16_t kOwnStyle = 0x0400;
inline constexpr uint16_t kHasTip = 0x8000;

// ObjectItem::checkFlags
inline constexpr uint16_t kMarkupTip = 0x0001;

// ObjectItem::modeFlags
inline constexpr uint16_t kSpin = 0x0800;

// ObjectItem::displayFlags
inline constexpr uint16_t kMultiLine = 0x0400;

// ObjectItem::optionFlags
inline constexpr uint16_t kHasBottomPen = 0x0100;
inline constexpr uint16_t kHasRightPen = 0x0200;
inline constexpr uint16_t kHasGroupPen = 0x0400;

// ObjectItem::listFlags
inline constexpr uint16_t kImagePlaceMask = 0x0006;
inline constexpr uint16_t kVerticalMask = 0x0038;
inline constexpr uint16_t kHasEffects = 0x0100;
// Covers the two flags below, so Bits gives 1 for kOfferedOnly alone and 2 for kAlwaysShown alone.
inline constexpr uint16_t kOfferMask = 0x1800;
inline constexpr uint16_t kOfferedOnly = 0x0800;
inline constexpr uint16_t kAlwaysShown = 0x1000;
inline constexpr uint16_t kHasMaxLength = 0x4000;

// ObjectItem::stepFlags
inline constexpr uint16_t kHasVerticalOffset = 0x0004;
inline constexpr uint16_t kHasHorizontalOffset = 0x0008;
inline constexpr uint16_t kFlashesChanges = 0x0400;
inline constexpr uint16_t kTipIsCellText = 0x2000;
inline constexpr uint16_t kGroupBreak = 0x4000;
inline constexpr uint16_t kDisplayFlag = 0x8000;

// An entry of ObjectAttr::totals:  kind, target operand, u8 has procedure, [u16 length, code]
enum class TotalKind : uint8_t { Count = 0, Sum = 1 };
// As a byte this is 0x3F, which is no TotalKind, so it cannot be mistaken for the kind that starts
// an entry.
inline constexpr uint8_t kEndOfTotals = '?';

}  // namespace kiv::block_flags
