// What input, checks and display all ask of a field item.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qz/interpreter/errors.h"
#include "qz/program/object_def.h"
#include "qz/values/item_desc.h"

namespace kiv::field {

// ObjectItem::inputFlags
inline constexpr uint16_t kRequired = 0x0100;
inline constexpr uint16_t kMustFillWidth = 0x0200;
inline constexpr uint16_t kOwnWidth = 0x0800;
inline constexpr uint16_t kScaled = 0x1000;
inline constexpr uint16_t kHasPicture = 0x4000;

// ObjectItem::checkFlags
inline constexpr uint16_t kListField = 0x0002;  // its options are offered, not checked
inline constexpr uint16_t kChecksOptions = 0x0010;
inline constexpr uint16_t kChecksRanges = 0x0020;
inline constexpr uint16_t kHasChangeProcedure = 0x0040;
inline constexpr uint16_t kHasValidationProcedure = 0x0100;
inline constexpr uint16_t kHasSeparators = 0x0400;
inline constexpr uint16_t kHasCurrency = 0x0800;
inline constexpr uint16_t kHasErrorProcedure = 0x3000;  // both bits
inline constexpr uint16_t kInitialValueMask = 0xC000;
inline constexpr uint16_t kHasInitialValue = 0x8000;

// ObjectItem::modeFlags
inline constexpr uint16_t kAlignmentMask = 0x0007;
inline constexpr uint16_t kDefaultAlignment = 4;
inline constexpr uint16_t kComputedAlignment = 5;
inline constexpr uint16_t kZeroModeMask = 0x0180;
inline constexpr uint16_t kBlankWhenZero = 0x0080;
inline constexpr uint16_t kZeroPlaceholder = 0x0100;

// ObjectItem::displayFlags
inline constexpr uint16_t kOemText = 0x0200;

// ObjectItem::optionFlags
inline constexpr uint16_t kPassword = 0x0008;  // stored enciphered
inline constexpr uint16_t kRoundsScaling = 0x2000;

// ObjectItem::stepFlags
inline constexpr uint16_t kChecksStep = 0x0800;

constexpr bool Has(uint16_t flags, uint16_t wanted) { return (flags & wanted) == wanted; }

}  // namespace kiv::field

namespace kiv {

// The variable or record field that holds the item's value. May run program code.
std::optional<ItemDesc> Field_Data_Item(const ObjectDef& field);

// 1 left, 2 right, 3 centred; 0 and 4 mean none. May run program code.
int Item_Mode(const ObjectItem& item);

bool Has_Key_Entry(uint16_t keyCode, std::span<const KeyEntry> table);

// The power of ten by which the item shows a value of this type: 0 when it is not scaled. None
// after a failure that was raised and must stop the caller.
std::optional<int> Field_Scale(const ObjectItem& item, const ItemDesc& desc);

// The number text times 10^places, rounded if the item says so.
std::string Scale_Field_Text(std::string_view text, int places, const ObjectItem& item);

// What the text of the next error shows for %3.
void Set_Error_Argument(std::string argument);

}  // namespace kiv
