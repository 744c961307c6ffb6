// How a declared file looks to the keyed-file engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/isam/pair.h"
#include "db/record_view.h"
#include "qz/base/runtime_error.h"

namespace kiv {

// Every record starts with DelMark (2 bytes), UniqueNumber (4) and the number of its view (2).
inline constexpr size_t kUniqueNumberOffset = 2;
inline constexpr size_t kViewNumberOffset = 6;
inline constexpr size_t kKeyedHeaderLength = 8;

// 0 for a record too short to hold them.
uint32_t Unique_Number_Of(std::string_view record);
uint16_t View_Number_Of(std::string_view record);

// The name with ".dat" and ".idx"; a ".dat" that it ends in already is dropped first.
isam::Pair Pair_Named(std::string_view name);

isam::SegmentMode Segment_Mode(ValueType type, bool caseFolded, bool signedText);

// One index for each own key, then one by UniqueNumber. The file has a view.
isam::Definition Build_Definition(const StorageDef& file);
isam::FieldTable Build_Field_Table(const ViewDef& view);
isam::Description Build_Description(const StorageDef& file);

// What the keys of a view's records start with, when the key tells the views apart; else empty.
std::string View_Key_Start(const KeyDef& key, const ViewDef& view);

// The stored form of the view's record in a file of variable-length records.
std::string Pack_View_Record(const StorageDef& file, const RecordView& view);
RuntimeError Unpack_Engine_Record(RecordView& view, std::string_view stored);

// A variable-length record has a word for each view: 0 for its own, else its UniqueNumber. A key
// that starts with a view's word thus has that view's records first, and no two others alike.
void Set_View_Words(std::string& stored, const StorageDef& file, const ViewDef& view,
                    uint32_t uniqueNumber);

}  // namespace kiv
