// Files whose records are in an SQL table: kind 4 works on the table, kind 5 on a copy in memory.
#pragma once

#include <memory>

#include "db/storage.h"

namespace kiv {

// Registers both kinds. Nothing connects until one is used; Release_Sql_Instance disconnects.
void Install_Sql_Files();

std::unique_ptr<Storage> Make_Sql_Storage(RecordFile& file);
std::unique_ptr<Storage> Make_Mirrored_Storage(RecordFile& file);

}  // namespace kiv
