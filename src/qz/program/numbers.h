// How a program numbers its files, views, keys, groups and objects.
#pragma once

#include <cstdint>

namespace kiv {

using FileNumber = uint16_t;  // 0: none

// One number names a view (from 1), an alias view, a key (the first is 30001) or a group.
using ViewNumber = uint16_t;
inline constexpr ViewNumber kAliasViewBase = 20000;
inline constexpr ViewNumber kKeyBase = 30000;
inline constexpr ViewNumber kGroupBase = 31000;

// Objects and procedures share these ids. 0: none.
using ObjectId = uint32_t;
using ModuleNumber = uint16_t;

// The kinds of number that the program file maps to table indexes.
enum class NumberKind : uint8_t {
  Group = 0,
  File = 1,
  Event = 2,
  Variable = 3,
  MessageVariable = 4
};

constexpr ModuleNumber Module_Of(ObjectId id) { return static_cast<ModuleNumber>(id >> 16); }
constexpr ObjectId Make_Object_Id(ModuleNumber module, uint16_t serial) {
  return ObjectId{module} << 16 | serial;
}

}  // namespace kiv
