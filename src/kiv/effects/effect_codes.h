// The compiled forms of display effects (docs/effects-and-tips.md).
#pragma once

#include <cstdint>

namespace kiv {

// EFECTO: u8 EffectReplacement, u8 not 0 before a record's clause, and these codes.
enum class EffectCode : uint8_t {
  Blink = 1,
  Colours = 2,  // a colour list
  End = 3,
  Interval = 4,  // this and the next: seconds
  Duration = 5,
  StepComplete = 41,
  Repeat = 70,
  Target = 76,  // u16 label
  Register = 78,
  AtEnd = 82,  // u16 length, statements
  Until = 87,  // a condition
};

// Which effects that run on the statement's last label it ends.
enum class EffectReplacement : uint8_t { OfSameRecord = 0, All = 1, None = 2 };

// An item's effects: these codes up to kEndOfOperands, each with a u16 length unless it is bare.
enum class EffectClause : uint8_t {
  Interval = 4,
  Duration = 5,
  Images = 6,
  Mark = 7,  // bare
  EndDate = 65,
  SavedValues = 67,  // a persistent list
  StartDate = 68,
  StartTime = 70,
  Colours = 76,
  Condition = 79,
  OnlyAgain = 80,  // bare
  AtEnd = 82,
  Blink = 84,  // bare
  EndTime = 85,
  Until = 87,
};

}  // namespace kiv
