// Comparing the fields that a keyed file was created with to those that the program declares.
#pragma once

#include <string_view>

#include "db/isam/definition.h"

namespace kiv {

// The number of differences, which go to the error log unless files are being identified. Tables of
// the same total length pass, and outside structure-check mode everything does. -1 when a file that
// is being identified stores no fields.
int Check_Structure(std::string_view fileName, const isam::FieldTable& stored,
                    const isam::FieldTable& declared);

}  // namespace kiv
