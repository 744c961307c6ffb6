// Comparing the fields that a keyed file was created with to those that the program declares.
#pragma once

#include <string_view>

#include "db/isam/definition.h"

namespace kiv {

// The number of differences, which go to the error log unless files are being identified. Tables of
// the same total length pass. Outside structure-check mode only a layout that would read a field
// that both name from other bytes than it was written in fails, as when a field in the middle has
// grown: the file is laid out otherwise than the program thinks, and each record would be read
// into the wrong fields and written back so. -1 when a file that is being identified stores no
// fields.
int Check_Structure(std::string_view fileName, const isam::FieldTable& stored,
                    const isam::FieldTable& declared);

}  // namespace kiv
