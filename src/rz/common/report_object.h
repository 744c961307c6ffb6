// What the kinds and flags of program objects mean in a report.
#pragma once

#include <algorithm>
#include <string_view>

#include "qz/program/object_def.h"

namespace kiv::rz {

enum class ReportObjectKind : uint8_t {
  Report = 1,
  Title = 3,
  PageTitle = 4,
  FirstPageTitle = 5,
  Body = 6,
  Foot = 7,
  PageFoot = 8,
  LastPageFoot = 9,
  Block = 10,
  Area = 11,
  Literal = 12,
  Field = 13,
  LastItem = 14,
  Button = 18,
  CheckBox = 20,
  RadioButton = 24,
};

inline constexpr uint16_t kToGenerator = 0x0001;   // of ObjectContainer::flags0
inline constexpr uint16_t kRecordBlock = 0x0020;   // of ObjectContainer::flags0
inline constexpr uint16_t kPictureField = 0x0010;  // of ObjectAttr::lookFlags

// The phases of a block's group levels.
inline constexpr Phase kBreakTestPhase{16};
inline constexpr Phase kGroupHeadPhase{17};
inline constexpr Phase kGroupFootPhase{18};

inline ReportObjectKind Kind_Of(const ObjectDef& object) {
  return static_cast<ReportObjectKind>(object.kind);
}

inline bool Kind_Is_In(const ObjectDef& object, ReportObjectKind first, ReportObjectKind last) {
  return Kind_Of(object) >= first && Kind_Of(object) <= last;
}

inline bool Is_Record_Block(const ObjectDef& object) {
  return object.objectClass == ObjectClass::Container &&
         (object.container.flags0 & kRecordBlock) != 0;
}

inline int Rows_Per_Record(const ObjectDef& block) {
  return std::max<int>(block.container.rowsPerRecord, 1);
}

// The children of a report that the engines look at.
std::vector<ObjectPtr> Report_Bands(const ObjectDef& report);

// As messages and styles name the kind.
std::string_view Kind_Name(const ObjectDef& object);

// A field's column title.
std::string Column_Title(const ObjectDef& item);

// Definitions are handed round as constants, but hold a resolved position and an open mark, which a
// report run changes.
inline ObjectDef& Run_Time_State(const ObjectDef& object) { return const_cast<ObjectDef&>(object); }

}  // namespace kiv::rz
