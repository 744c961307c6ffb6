// Cabinet (.cab) files with MSZIP compression. Any thread may call.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archives/archive_files.h"

namespace kiv {

// Writes a new cabinet; ".cab" is added to a name that lacks it. A file that cannot be read is
// reported and left out. False, with any former cabinet untouched, when it cannot be written.
bool Pack_Cabinet(std::string_view cabinet, std::span<const SourceFile> files,
                  const ArchiveContext& context);

// Unless `synchronise` is set, a local file that is at least as new is kept. False when the cabinet
// is damaged, or a member is refused or cannot be written; the files extracted until then stay. A
// member that would leave less than a tenth of the disk free is not written, and ends it.
bool Unpack_Cabinet(std::string_view cabinet, bool synchronise, const ArchiveContext& context);

// The members' names, in UTF-8 and with '/'. Nothing when the cabinet cannot be read.
std::optional<std::vector<std::string>> Scan_Cabinet(std::string_view cabinet,
                                                     const ArchiveContext& context);

}  // namespace kiv
