// Keys as the indexes hold them: transformed so that comparing their bytes orders them.
//
// A *value* is the bytes of an index's segments as the record has them; a *key* is its transformed
// form, followed by the record's serial when the index allows duplicates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/isam/definition.h"

namespace kiv::isam {

// The key of a record. A segment beyond the end of a short record reads as zeros.
std::string Key_Of_Record(const Index& index, std::string_view record, uint32_t serial);

enum class Bound { Low, High };

// The lowest or highest key among those whose value starts with `prefix`.
std::string Bounding_Key(const Index& index, std::string_view prefix, Bound bound);

// The key of a record in an index by serial, and back.
std::string Key_Of_Serial(uint32_t serial);
uint32_t Serial_Of_Key(std::string_view key);

}  // namespace kiv::isam
